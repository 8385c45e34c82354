#include "io/frame_io_helper.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "binary/binary_reader_impl.h"
#include "binary/byte_order.h"
#include "binary/utf8.h"
#include "box/keystore.h"
#include "box/keystore_loader.h"
#include "crypto/crc32.h"
#include "io/buffered_file_reader.h"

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

// Whether the `length` bytes at `at`, a frame by its length field (at least
// 8), are one that the first pass takes: its checksum holds and its key is
// well formed. A frame that is not ends the first pass; reading it again
// frame by frame then answers whether it is damaged or raises its error.
bool goodFrame(const std::uint8_t* at, std::uint32_t length) {
  return byte_order::load32(at + length - 4) == Crc32::compute(at, 0, length - 4) &&
         wellFormedKey(at, length);
}

// The length field of the frame at `at` if a frame of that length fits in
// `available` bytes, else 0.
std::uint32_t fittingLength(const std::uint8_t* at, std::int64_t available) {
  if (available < 4) return 0;
  const std::uint32_t length = byte_order::load32(at);
  return length >= 8 && length <= available ? length : 0;
}

// Live frames handed to the key store at a time.
constexpr std::size_t kShare = 4096;

// The live frames, by their place in key order, in page-sized blocks that
// go back to the system as soon as the key store has taken their frames.
class LiveSlots {
 public:
  explicit LiveSlots(std::size_t count) : count_(count), blocks_((count + kShare - 1) / kShare) {}
  LiveSlots(const LiveSlots&) = delete;
  LiveSlots& operator=(const LiveSlots&) = delete;
  ~LiveSlots() {
    for (std::size_t b = 0; b < blocks_.size(); ++b) release(b);
  }

  KeyedFrame& operator[](std::size_t place) {
    KeyedFrame*& block = blocks_[place / kShare];
    if (block == nullptr) {
      block = static_cast<KeyedFrame*>(allocatePages(kBlockBytes));
      std::uninitialized_default_construct_n(block, kShare);
    }
    return block[place % kShare];
  }
  std::size_t size() const noexcept { return count_; }

  void release(std::size_t blockIndex) noexcept {
    KeyedFrame*& block = blocks_[blockIndex];
    if (block == nullptr) return;
    std::destroy_n(block, kShare);
    releasePages(block, kBlockBytes);
    block = nullptr;
  }

 private:
  static constexpr std::size_t kBlockBytes = (kShare * sizeof(KeyedFrame) + 4095) / 4096 * 4096;

  std::size_t count_;
  std::vector<KeyedFrame*> blocks_;
};

// One load: the keys of the first pass, then the plan, then the live
// frames of the second pass, handed to the key store at the end.
class FrameLoad {
 public:
  static constexpr std::size_t kDead = std::numeric_limits<std::size_t>::max();

  void addKey(const std::uint8_t* frame) { keys_.add(frame); }

  // Plans from the keys, which are not needed afterwards.
  void plan() {
    const std::size_t count = keys_.size();
    FramePlan plan = planFrames(keys_);
    keys_ = FrameKeys();
    placeOf_.assign(count, kDead);
    for (std::size_t place = 0; place < plan.live.size(); ++place) placeOf_[plan.live[place]] = place;
    slots_ = std::make_unique<LiveSlots>(plan.live.size());
    displacedBefore_ = std::move(plan.displacedBefore);
    removed_ = std::move(plan.removed);
  }

  std::size_t frameCount() const noexcept { return placeOf_.size(); }

  // Decodes frame `index`, `frame` its bytes at `offset` in the file, and
  // keeps it when it holds a live entry.
  void decode(std::size_t index, std::span<const std::uint8_t> frame, std::int64_t offset,
              const TypeRegistry& registry) {
    BinaryReaderImpl reader(frame, registry);
    KeyedFrame decoded = reader.readCheckedFrame(offset, true);
    const std::size_t place = placeOf_[index];
    if (place != kDead) (*slots_)[place] = std::move(decoded);
  }

  // Gives the key store the live frames in key order, with the effect of
  // all frames on its counts: each frame that a later frame of its key
  // displaced is handed over as a stand-in without value just before the
  // frame of that key that is kept, and each key that ends removed as
  // stand-ins followed by a deletion.
  void feed(Keystore& keystore) {
    placeOf_ = {};
    const FramePtr standIn = Frame::create();
    LiveSlots& slots = *slots_;
    std::size_t next = 0;
    for (std::size_t place = 0; place < slots.size();) {
      std::vector<KeyedFrame> share;
      share.reserve(kShare);
      const std::size_t end = std::min(slots.size(), place + kShare);
      for (; place < end; ++place) {
        KeyedFrame& frame = slots[place];
        if (next < displacedBefore_.size() && displacedBefore_[next].first == place) {
          for (std::int64_t i = 0; i < displacedBefore_[next].second; ++i)
            share.push_back({frame.key, standIn});
          ++next;
        }
        share.push_back(std::move(frame));
      }
      slots.release((end - 1) / kShare);
      keystore.loadFrames(std::move(share));
    }
    slots_.reset();
    if (removed_.empty()) return;
    std::vector<KeyedFrame> removals;
    for (auto& [key, displaced] : removed_) {
      for (std::int64_t i = 0; i < displaced; ++i) removals.push_back({key, standIn});
      removals.push_back(KeyedFrame::deletion(std::move(key)));
    }
    removed_ = {};
    keystore.loadFrames(std::move(removals));
  }

 private:
  FrameKeys keys_;
  PageVector<std::size_t> placeOf_;
  std::unique_ptr<LiveSlots> slots_;
  std::vector<std::pair<std::size_t, std::int64_t>> displacedBefore_;
  std::vector<std::pair<Key, std::int64_t>> removed_;
};

// framesFromBytes from `from` on, with offsets in `bytes`.
std::int64_t insertOneByOne(std::span<const std::uint8_t> bytes, std::size_t from, Keystore& keystore,
                            const TypeRegistry& registry) {
  BinaryReaderImpl reader(bytes.subspan(from), registry);
  while (reader.position() != reader.limit()) {
    const auto frameStart = static_cast<std::int64_t>(from + reader.position());
    KeyedFrame frame = reader.readFrame(frameStart);
    if (!frame) return frameStart;
    keystore.insert(frame, false);
  }
  return -1;
}

}  // namespace

Future<ByteBuffer> FrameIoHelper::readFile(FileSystem& fileSystem, const std::string& path) {
  return fileSystem.readFile(path);
}

std::int64_t FrameIoHelper::loadFrames(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                       const TypeRegistry& registry) {
  // The plan is of a load into an empty store: the frames of a key that the
  // store already holds would displace its entry too.
  if (keystore.length() != 0) return insertOneByOne(bytes, 0, keystore, registry);
  FrameLoad load;
  std::size_t position = 0;
  while (const std::uint32_t length =
             fittingLength(bytes.data() + position, static_cast<std::int64_t>(bytes.size() - position))) {
    if (!goodFrame(bytes.data() + position, length)) break;
    load.addKey(bytes.data() + position);
    position += length;
  }
  const std::size_t checkedEnd = position;
  load.plan();

  std::size_t at = 0;
  std::exception_ptr failure;
  for (std::size_t i = 0; i < load.frameCount(); ++i) {
    const std::uint32_t length = byte_order::load32(bytes.data() + at);
    try {
      load.decode(i, bytes.subspan(at, length), static_cast<std::int64_t>(at), registry);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    at += length;
  }
  if (failure) {
    // The key store takes the frames before the one that does not decode,
    // as frame by frame, and the error goes on.
    load = FrameLoad();
    insertOneByOne(bytes.first(at), 0, keystore, registry);
    std::rethrow_exception(failure);
  }
  load.feed(keystore);
  return insertOneByOne(bytes, checkedEnd, keystore, registry);
}

Future<std::int64_t> FrameIoHelper::framesFromFile(FileSystem& fileSystem, const std::string& path,
                                                   Keystore& keystore, const TypeRegistry& registry) {
  std::unique_ptr<RandomAccessFile> file = co_await fileSystem.open(path, OpenMode::Read);
  std::exception_ptr failure;
  std::int64_t result = -1;
  try {
    result = co_await _load(*file, keystore, registry);
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    // The first failure is the one reported.
    try {
      co_await file->close();
    } catch (...) {}
    std::rethrow_exception(failure);
  }
  co_await file->close();
  co_return result;
}

Future<std::int64_t> FrameIoHelper::_load(RandomAccessFile& file, Keystore& keystore,
                                          const TypeRegistry& registry) {
  const std::int64_t end = co_await file.length();
  // A small file takes a buffer of its own size.
  const auto pieceSize =
      static_cast<std::size_t>(std::clamp<std::int64_t>(end, 64, static_cast<std::int64_t>(kPieceSize)));
  if (keystore.length() != 0) {
    // The plan is of a load into an empty store.
    BufferedFileReader reader(file, pieceSize);
    co_return co_await _insertOneByOne(reader, end, keystore, registry);
  }
  FrameLoad load;
  {
    BufferedFileReader reader(file, pieceSize);
    for (;;) {
      const std::int64_t available = end - reader.offset();
      if (available < 4) break;
      if (reader.remaining() < 4 && co_await reader.loadBytes(4) < 4) break;
      const std::uint32_t length = fittingLength(reader.peekBytes(4).data(), available);
      if (length == 0) break;
      if (reader.remaining() < length && co_await reader.loadBytes(length) < length) break;
      const std::uint8_t* frame = reader.peekBytes(length).data();
      if (!goodFrame(frame, length)) break;
      load.addKey(frame);
      reader.skipBytes(length);
    }
  }
  load.plan();

  co_await file.setPosition(0);
  BufferedFileReader reader(file, pieceSize);
  std::exception_ptr failure;
  std::int64_t frameStart = 0;
  for (std::size_t i = 0; i < load.frameCount(); ++i) {
    frameStart = reader.offset();
    if (reader.remaining() < 4) co_await reader.loadBytes(4);
    const std::uint32_t length = byte_order::load32(reader.peekBytes(4).data());
    if (reader.remaining() < length) co_await reader.loadBytes(length);
    // Fewer bytes than the first pass saw only if the file changed under
    // the lock: then this raises.
    const std::span<const std::uint8_t> bytes = reader.viewBytes(length);
    try {
      load.decode(i, bytes, frameStart, registry);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
  }
  if (failure) {
    // The key store takes the frames before the one that does not decode,
    // as frame by frame, and the error goes on.
    load = FrameLoad();
    co_await file.setPosition(0);
    BufferedFileReader again(file, pieceSize);
    co_await _insertOneByOne(again, frameStart, keystore, registry);
    std::rethrow_exception(failure);
  }
  load.feed(keystore);
  // The reader stands at the first frame the first pass did not take.
  co_return co_await _insertOneByOne(reader, end, keystore, registry);
}

Future<std::int64_t> FrameIoHelper::_insertOneByOne(BufferedFileReader& reader, std::int64_t end,
                                                    Keystore& keystore, const TypeRegistry& registry) {
  for (;;) {
    const std::int64_t frameStart = reader.offset();
    if (frameStart >= end) co_return -1;
    const std::int64_t available = end - frameStart;
    if (available < 4) co_return frameStart;
    if (reader.remaining() < 4 && co_await reader.loadBytes(4) < 4) co_return frameStart;
    const std::uint32_t length = fittingLength(reader.peekBytes(4).data(), available);
    if (length == 0) co_return frameStart;
    if (reader.remaining() < length && co_await reader.loadBytes(length) < length) co_return frameStart;
    BinaryReaderImpl frameReader(reader.viewBytes(length), registry);
    KeyedFrame frame = frameReader.readFrame(frameStart);
    if (!frame) co_return frameStart;
    keystore.insert(frame, false);
  }
}

}  // namespace tesk
