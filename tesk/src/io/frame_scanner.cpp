#include "io/frame_scanner.h"

#include <cstdint>
#include <exception>
#include <new>
#include <utility>

#include "binary/binary_reader_impl.h"
#include "binary/byte_order.h"

namespace tesk {

namespace {

constexpr std::size_t kLengthField = 4;
constexpr std::size_t kChecksumField = 4;
constexpr std::size_t kSmallestFrame = kLengthField + kChecksumField;
constexpr std::uint8_t kIntKey = 0;
constexpr std::uint8_t kStringKey = 1;

// Whether the bytes at `start` could begin a frame: a length that fits, a
// key kind that exists and a key that fits. Cheap; filters the offsets
// whose checksum the search computes. Needs more than kSmallestFrame bytes
// at `start`.
bool plausibleFrameAt(std::span<const std::uint8_t> bytes, std::size_t start) {
  const std::size_t available = bytes.size() - start;
  const std::uint32_t length = byte_order::load32(bytes.data() + start);
  if (length < kSmallestFrame + 1 || length > available) return false;
  const std::uint8_t keyKind = bytes[start + kLengthField];
  if (keyKind == kIntKey) return length >= kSmallestFrame + 5;
  if (keyKind != kStringKey) return false;
  return std::size_t{bytes[start + kLengthField + 1]} + 2 <= length - kSmallestFrame;
}

// A frame read at some offset, or what kept it from being one.
struct Attempt {
  KeyedFrame frame;
  FrameDamage damage = FrameDamage::BadChecksum;
  std::string detail;
};

// Decodes the frame at `start`, whose length and checksum hold.
Attempt decodeAt(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t length,
                 const TypeRegistry& registry) {
  Attempt attempt;
  try {
    BinaryReaderImpl reader(bytes.subspan(start, length), registry);
    attempt.frame = reader.readCheckedFrame(static_cast<std::int64_t>(start));
  } catch (const std::bad_alloc&) { throw; } catch (const std::exception& e) {
    attempt.damage = FrameDamage::Undecodable;
    attempt.detail = e.what();
  }
  return attempt;
}

// Reads the frame at `position` as opening does, but tells why there is
// none and never raises a decoding error.
Attempt readAt(std::span<const std::uint8_t> bytes, std::size_t position, const TypeRegistry& registry,
               FrameSearch& search) {
  const std::size_t available = bytes.size() - position;
  Attempt failed;
  if (available < kLengthField) {
    failed.damage = FrameDamage::TornTail;
    return failed;
  }
  const std::uint32_t length = byte_order::load32(bytes.data() + position);
  if (length < kSmallestFrame) {
    failed.damage = FrameDamage::BadLength;
  } else if (length > available) {
    failed.damage = FrameDamage::BeyondEnd;
  } else if (!search.checksumHolds(position, length)) {
    failed.damage = FrameDamage::BadChecksum;
  } else {
    return decodeAt(bytes, position, length, registry);
  }
  return failed;
}

// What frames that pass their checksum but do not decode may still cost.
struct DecodeBudget {
  std::uint64_t left;
  bool exhausted = false;

  // Whether decoding `length` bytes fits; exhausted from then on if not.
  bool affords(std::uint64_t length) {
    if (left < length) exhausted = true;
    return !exhausted;
  }
  void spend(std::uint64_t length) {
    if (affords(length)) left -= length;
  }
};

// The first good frame after `from`, or nothing: when there is none, or when
// the budget ran out (budget.exhausted).
KeyedFrame nextGoodFrame(std::span<const std::uint8_t> bytes, std::size_t from, const TypeRegistry& registry,
                         FrameSearch& search, DecodeBudget& budget) {
  for (std::size_t start = search.next(from); start != FrameSearch::kNone; start = search.next(start + 1)) {
    const std::uint32_t length = byte_order::load32(bytes.data() + start);
    if (!budget.affords(length)) return {};
    Attempt attempt = decodeAt(bytes, start, length, registry);
    if (attempt.frame) return std::move(attempt.frame);
    budget.spend(length);
  }
  return {};
}

}  // namespace

FrameSearch::FrameSearch(std::span<const std::uint8_t> bytes, const ScanProgress* onProgress)
    : bytes_(bytes),
      onProgress_(onProgress != nullptr && *onProgress ? onProgress : nullptr) {}

FrameSearch::~FrameSearch() = default;

bool FrameSearch::checksumHolds(std::size_t start, std::size_t length) {
  const std::size_t covered = length - kChecksumField;
  const std::uint32_t stored = byte_order::load32(bytes_.data() + start + covered);
  const std::uint32_t computed = index_ && start >= indexBase_
                                     ? index_->compute(start - indexBase_, covered)
                                     : Crc32::compute(bytes_.data(), start, covered);
  return stored == computed;
}

std::size_t FrameSearch::next(std::size_t from) {
  if (from >= bytes_.size()) return kNone;
  if (!index_) {
    index_ = std::make_unique<Crc32RangeIndex>(bytes_.subspan(from));
    indexBase_ = from;
  }
  for (std::size_t start = from; bytes_.size() - start > kSmallestFrame; ++start) {
    reached(start);
    if (!plausibleFrameAt(bytes_, start)) continue;
    if (checksumHolds(start, byte_order::load32(bytes_.data() + start))) return start;
  }
  return kNone;
}

void FrameSearch::reached(std::size_t position) {
  constexpr std::size_t kProgressStep = std::size_t{1} << 16;
  if (onProgress_ == nullptr || position < reported_ + kProgressStep) return;
  reported_ = position;
  (*onProgress_)(position);
}

bool wholeFrameButForItsLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSmallestFrame || bytes.size() > UINT32_MAX) return false;
  std::uint8_t length[kLengthField];
  byte_order::store32(length, static_cast<std::uint32_t>(bytes.size()));
  std::uint32_t state = Crc32::update(Crc32::kInit, length, kLengthField);
  state = Crc32::update(state, bytes.data() + kLengthField, bytes.size() - kSmallestFrame);
  return Crc32::finish(state) == byte_order::load32(bytes.data() + bytes.size() - kChecksumField);
}

const char* frameDamageName(FrameDamage damage) {
  switch (damage) {
    case FrameDamage::TornTail:
      return "torn tail";
    case FrameDamage::BadLength:
      return "bad frame length";
    case FrameDamage::BadChecksum:
      return "bad checksum";
    case FrameDamage::Undecodable:
      return "undecodable frame";
    case FrameDamage::BeyondEnd:
      return "frame beyond the end";
  }
  return "damage";
}

std::uint64_t damageSearchBudget(std::size_t size) {
  return 16 * static_cast<std::uint64_t>(size) + (std::uint64_t{16} << 20);
}

void scanFrames(std::span<const std::uint8_t> bytes, const TypeRegistry& registry,
                const std::function<void(KeyedFrame)>& onFrame,
                const std::function<void(const DamagedRange&)>& onDamage, const ScanProgress& onProgress) {
  FrameSearch search(bytes, &onProgress);
  DecodeBudget budget{damageSearchBudget(bytes.size())};
  std::size_t position = 0;
  while (position < bytes.size()) {
    search.reached(position);
    Attempt failed = readAt(bytes, position, registry, search);
    if (failed.frame) {
      position += failed.frame->length;
      onFrame(std::move(failed.frame));
      continue;
    }
    // The frame was decoded before it failed; a run of such frames is paid
    // for like the search's.
    if (failed.damage == FrameDamage::Undecodable) {
      budget.spend(byte_order::load32(bytes.data() + position));
    }
    KeyedFrame next =
        budget.exhausted ? KeyedFrame{} : nextGoodFrame(bytes, position + 1, registry, search, budget);
    const std::size_t end = next ? static_cast<std::size_t>(next->offset) : bytes.size();
    if (failed.damage == FrameDamage::BeyondEnd && !next && !budget.exhausted &&
        !wholeFrameButForItsLength(bytes.subspan(position))) {
      failed.damage = FrameDamage::TornTail;
    }
    onDamage(DamagedRange{static_cast<std::int64_t>(position), static_cast<std::int64_t>(end - position),
                          failed.damage, std::move(failed.detail), !next && budget.exhausted});
    if (!next) break;
    position = end + next->length;
    onFrame(std::move(next));
  }
  if (onProgress) onProgress(bytes.size());
}

}  // namespace tesk
