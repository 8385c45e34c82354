#include "io/frame_io_helper.h"

#include <span>
#include <utility>
#include <vector>

#include "binary/binary_reader_impl.h"
#include "binary/byte_order.h"
#include "binary/utf8.h"
#include "box/keystore.h"
#include "crypto/crc32.h"

namespace tesk {

namespace {

// Whether the frame of `length` bytes at `at` holds a key that the key
// reader takes: an integer key of 4 bytes, or a string key whose UTF-8 is
// well formed, inside the frame.
bool wellFormedKey(const std::uint8_t* at, std::uint32_t length) {
  const std::size_t room = length - 8;
  if (room == 0) return false;
  const std::uint8_t kind = at[4];
  if (kind == 0) return room >= 5;
  if (kind != 1 || room < 2) return false;
  const std::size_t textLength = at[5];
  return textLength + 2 <= room && utf8::isValid(at + 6, textLength);
}

}  // namespace

Future<ByteBuffer> FrameIoHelper::readFile(FileSystem& fileSystem, const std::string& path) {
  return fileSystem.readFile(path);
}

Future<std::int64_t> FrameIoHelper::framesFromFile(FileSystem& fileSystem, const std::string& path,
                                                   Keystore& keystore,
                                                   const TypeRegistry& registry) {
  ByteBuffer bytes = co_await readFile(fileSystem, path);
  co_return loadFrames(std::span<const std::uint8_t>(bytes.data(), bytes.size()), keystore,
                       registry);
}

std::int64_t FrameIoHelper::loadFrames(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                       const TypeRegistry& registry) {
  // First pass: where the whole frames with good checksums and well-formed
  // keys lie, up to the first frame that is not one. Nothing is decoded.
  std::vector<std::uint64_t> offsets;
  std::size_t position = 0;
  for (;;) {
    const std::size_t available = bytes.size() - position;
    if (available < 4) break;
    const std::uint8_t* at = bytes.data() + position;
    const std::uint32_t length = byte_order::load32(at);
    if (length < 8 || length > available) break;
    if (byte_order::load32(at + length - 4) != Crc32::compute(at, 0, length - 4)) break;
    if (!wellFormedKey(at, length)) break;
    offsets.push_back(position);
    position += length;
  }

  // Second pass: the key store decodes the frames in file order and keeps
  // the live ones; length and checksum are not checked again.
  keystore.loadFrameBytes(bytes, offsets, [&](std::size_t i) {
    const auto start = static_cast<std::size_t>(offsets[i]);
    BinaryReaderImpl reader(bytes.subspan(start), registry);
    return reader.readCheckedFrame(static_cast<std::int64_t>(start));
  });
  offsets = {};

  // From the frame the first pass stopped at on, frame by frame: a bad
  // frame ends the load there, a frame whose checksum holds but that does
  // not decode raises its error.
  if (position == bytes.size()) return -1;
  BinaryReaderImpl reader(bytes.subspan(position), registry);
  while (reader.position() != reader.limit()) {
    const auto frameStart = static_cast<std::int64_t>(position + reader.position());
    KeyedFrame frame = reader.readFrame(frameStart);
    if (!frame) return frameStart;
    keystore.insert(frame, false);
  }
  return -1;
}

}  // namespace tesk
