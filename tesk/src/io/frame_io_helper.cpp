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

// Where the frames of the live entries go, by the frame's index in the
// file: written in key order as the key store makes the entries, read in
// file order as the frames are decoded, and given back a block at a time
// once the decoding is past it. A frame without a place holds no live
// entry.
class FramePlaces {
 public:
  explicit FramePlaces(std::size_t count) : blocks_((count + kBlock - 1) / kBlock) {}
  FramePlaces(const FramePlaces&) = delete;
  FramePlaces& operator=(const FramePlaces&) = delete;
  ~FramePlaces() {
    for (std::size_t b = 0; b < blocks_.size(); ++b) release(b);
  }

  void set(std::size_t index, FramePtr* place) {
    FramePtr**& block = blocks_[index / kBlock];
    // Fresh pages are zeroed: every place starts empty.
    if (block == nullptr) block = static_cast<FramePtr**>(allocatePages(kBlockBytes));
    block[index % kBlock] = place;
  }
  FramePtr* at(std::size_t index) const noexcept {
    FramePtr** block = blocks_[index / kBlock];
    return block != nullptr ? block[index % kBlock] : nullptr;
  }
  // Gives back the block of frame `index` when that is its last frame.
  void passed(std::size_t index) noexcept {
    if (index % kBlock == kBlock - 1) release(index / kBlock);
  }
  void release(std::size_t blockIndex) noexcept {
    FramePtr**& block = blocks_[blockIndex];
    if (block == nullptr) return;
    releasePages(block, kBlockBytes);
    block = nullptr;
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  static constexpr std::size_t kBlockBytes = kBlock * sizeof(FramePtr*);

  std::vector<FramePtr**> blocks_;
};

// One load: the keys of the first pass; then the plan, by which the key
// store makes the live entries without their frames; then the frames of
// the second pass, each decoded into its entry or dropped.
class FrameLoad {
 public:
  // How many entries ahead of the one being made or filled its memory is
  // fetched.
  static constexpr std::size_t kAhead = 8;

  explicit FrameLoad(Keystore& keystore) : keystore_(keystore) {}
  FrameLoad(const FrameLoad&) = delete;
  FrameLoad& operator=(const FrameLoad&) = delete;
  // Unless finished, the key store is empty again.
  ~FrameLoad() {
    if (begun_) keystore_.abandonLoad();
  }

  void addKey(const std::uint8_t* frame) { keys_.add(frame); }

  // Plans from the keys and makes the live entries; the keys are not
  // needed afterwards.
  void begin() {
    frameCount_ = keys_.size();
    FramePlan plan = planFrames(keys_);
    places_ = std::make_unique<FramePlaces>(frameCount_);
    displaced_ = plan.displaced;
    highestInteger_ = plan.highestInteger;
    begun_ = true;
    const PageVector<std::size_t>& live = plan.live;
    keystore_.beginLoad(
        live.size(),
        [&](std::size_t k) {
          // Keys lie in file order and are taken in key order: their places
          // are fetched further ahead than the keys, which need them.
          if (k + 2 * kAhead < live.size()) keys_.prefetchPlace(live[k + 2 * kAhead]);
          if (k + kAhead < live.size()) keys_.prefetchKey(live[k + kAhead]);
          return keys_.key(live[k]);
        },
        [&](std::size_t k, FramePtr& frame) { places_->set(live[k], &frame); });
    keys_ = FrameKeys();
  }

  std::size_t frameCount() const noexcept { return frameCount_; }

  // Decodes frame `index`, `frame` its bytes at `offset` in the file, into
  // its entry, or drops it when it holds none.
  void decode(std::size_t index, std::span<const std::uint8_t> frame, std::int64_t offset,
              const TypeRegistry& registry) {
#if defined(__GNUC__)
    // Entries lie in key order and are filled in file order: the entry a
    // few frames ahead is fetched for the write.
    if (index + kAhead < frameCount_) __builtin_prefetch(places_->at(index + kAhead), 1);
#endif
    FramePtr decoded = BinaryReaderImpl::decodeCheckedFrame(frame, offset, registry);
    if (FramePtr* place = places_->at(index)) *place = std::move(decoded);
    places_->passed(index);
  }

  // Every frame is in its entry: the key store takes the counts of the
  // whole run.
  void finish() {
    places_.reset();
    begun_ = false;
    keystore_.finishLoad(displaced_, highestInteger_);
  }

 private:
  Keystore& keystore_;
  FrameKeys keys_;
  std::size_t frameCount_ = 0;
  std::unique_ptr<FramePlaces> places_;
  std::int64_t displaced_ = 0;
  std::int64_t highestInteger_ = -1;
  bool begun_ = false;
};

// The first pass over the frames that lie wholly in `bytes`, from its
// start, `available` the bytes from there to the end of the file: adds the
// key of each good frame and returns the bytes those took. Sets `stopped`
// at a frame that is not good or cannot be one; leaves it clear at a frame
// that needs more bytes than `bytes` holds.
std::size_t checkRun(std::span<const std::uint8_t> bytes, std::int64_t available, FrameLoad& load,
                     bool& stopped) {
  const std::uint8_t* const data = bytes.data();
  std::size_t at = 0;
  for (;;) {
    const std::int64_t fileLeft = available - static_cast<std::int64_t>(at);
    const std::size_t left = bytes.size() - at;
    if (fileLeft < 4 || left < 4) {
      stopped = fileLeft < 4;
      return at;
    }
    const std::uint32_t length = fittingLength(data + at, fileLeft);
    if (length == 0 || (length <= left && !goodFrame(data + at, length))) {
      stopped = true;
      return at;
    }
    if (length > left) return at;
    load.addKey(data + at);
    at += length;
  }
}

// The second pass over the frames that lie wholly in `bytes`, from its
// start, which is `offset` in the file, as frames `index` on, up to the
// frame count of the load: decodes each and returns the bytes they took.
// `index` and `taken` follow each frame decoded, so that when a frame
// raises its error they tell which frame that is and where.
void decodeRun(std::span<const std::uint8_t> bytes, std::int64_t offset, std::size_t& index,
               std::size_t& taken, FrameLoad& load, const TypeRegistry& registry) {
  const std::uint8_t* const data = bytes.data();
  const std::size_t count = load.frameCount();
  while (index < count && bytes.size() - taken >= 4) {
    const std::uint32_t length = byte_order::load32(data + taken);
    if (length > bytes.size() - taken) return;
    load.decode(index, bytes.subspan(taken, length), offset + static_cast<std::int64_t>(taken), registry);
    taken += length;
    ++index;
  }
}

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
  // The plan is of a load into an empty store in the default key order:
  // the frames of a key that the store already holds would displace its
  // entry too.
  if (keystore.length() != 0 || !keystore.ordersByDefault())
    return insertOneByOne(bytes, 0, keystore, registry);
  std::size_t checkedEnd = 0;
  std::size_t taken = 0;
  std::exception_ptr failure;
  {
    FrameLoad load(keystore);
    bool stopped = false;
    checkedEnd = checkRun(bytes, static_cast<std::int64_t>(bytes.size()), load, stopped);
    load.begin();
    std::size_t index = 0;
    try {
      decodeRun(bytes, 0, index, taken, load, registry);
    } catch (...) { failure = std::current_exception(); }
    if (!failure) load.finish();
  }
  if (failure) {
    // The key store, empty again, takes the frames before the one that does
    // not decode, as frame by frame, and the error goes on.
    insertOneByOne(bytes.first(taken), 0, keystore, registry);
    std::rethrow_exception(failure);
  }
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
  if (keystore.length() != 0 || !keystore.ordersByDefault()) {
    // The plan is of a load into an empty store in the default key order.
    BufferedFileReader reader(file, pieceSize);
    co_return co_await _insertOneByOne(reader, end, keystore, registry);
  }
  std::exception_ptr failure;
  std::int64_t frameStart = 0;
  std::unique_ptr<BufferedFileReader> reader;
  {
    FrameLoad load(keystore);
    {
      BufferedFileReader first(file, pieceSize);
      for (;;) {
        bool stopped = false;
        first.skipBytes(static_cast<std::int64_t>(
            checkRun(first.peekBytes(first.remaining()), end - first.offset(), load, stopped)));
        if (stopped) break;
        // The next frame is not wholly buffered: its length field, or the
        // rest of the frame, which fits in the file.
        const std::int64_t wanted =
            first.remaining() < 4 ? 4 : std::int64_t{byte_order::load32(first.peekBytes(4).data())};
        if (co_await first.loadBytes(wanted) < wanted) break;
      }
    }
    load.begin();

    co_await file.setPosition(0);
    reader = std::make_unique<BufferedFileReader>(file, pieceSize);
    std::size_t index = 0;
    while (index < load.frameCount()) {
      if (reader->remaining() < 4) co_await reader->loadBytes(4);
      const std::uint32_t length = byte_order::load32(reader->peekBytes(4).data());
      if (reader->remaining() < length) co_await reader->loadBytes(length);
      // Fewer bytes than the first pass saw only if the file changed under
      // the lock: then this raises.
      reader->peekBytes(length);
      std::size_t taken = 0;
      try {
        decodeRun(reader->peekBytes(reader->remaining()), reader->offset(), index, taken, load, registry);
      } catch (...) {
        failure = std::current_exception();
        frameStart = reader->offset() + static_cast<std::int64_t>(taken);
        break;
      }
      reader->skipBytes(static_cast<std::int64_t>(taken));
    }
    if (!failure) load.finish();
  }
  if (failure) {
    // The key store, empty again, takes the frames before the one that does
    // not decode, as frame by frame, and the error goes on.
    reader.reset();
    co_await file.setPosition(0);
    BufferedFileReader again(file, pieceSize);
    co_await _insertOneByOne(again, frameStart, keystore, registry);
    std::rethrow_exception(failure);
  }
  // The reader stands at the first frame the first pass did not take.
  co_return co_await _insertOneByOne(*reader, end, keystore, registry);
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
