#include "io/frame_scanner.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "binary/binary_reader_impl.h"
#include "binary/byte_order.h"
#include "crypto/crc32.h"

namespace tesk {

namespace {

constexpr std::size_t kLengthField = 4;
constexpr std::size_t kSmallestFrame = 8;
constexpr std::uint8_t kIntKey = 0;
constexpr std::uint8_t kStringKey = 1;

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
    attempt.frame = reader.readFrame(static_cast<std::int64_t>(start));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    attempt.damage = FrameDamage::Undecodable;
    attempt.detail = e.what();
  }
  return attempt;
}

// What keeps the bytes at `start` from being a frame, when reading one
// there found no frame (rather than one that does not decode): answered
// from the length field alone.
FrameDamage missingFrameAt(std::span<const std::uint8_t> bytes, std::size_t start) {
  const std::size_t available = bytes.size() - start;
  if (available < kLengthField) return FrameDamage::TornTail;
  const std::uint32_t length = byte_order::load32(bytes.data() + start);
  if (length < kSmallestFrame) return FrameDamage::BadLength;
  if (length > available) return FrameDamage::BeyondEnd;
  return FrameDamage::BadChecksum;
}

// Whether the bytes at `start` could begin a frame: a length that fits, a
// key kind that exists and a key that fits. Cheap; filters the offsets
// whose checksum the search computes.
bool plausibleFrameAt(std::span<const std::uint8_t> bytes, std::size_t start) {
  const std::size_t available = bytes.size() - start;
  const std::uint32_t length = byte_order::load32(bytes.data() + start);
  if (length < kSmallestFrame + 1 || length > available) return false;
  const std::uint8_t keyKind = bytes[start + kLengthField];
  if (keyKind == kIntKey) return length >= kSmallestFrame + 5;
  if (keyKind != kStringKey) return false;
  return std::size_t{bytes[start + kLengthField + 1]} + 2 <= length - kSmallestFrame;
}

// The search past damage: its budget and how far it has got.
struct Search {
  std::uint64_t budget;
  const ScanProgress& onProgress;
  std::size_t reported = 0;
  bool exhausted = false;

  // Takes `cost` from the budget; false, and exhausted from then on, when
  // it does not hold that much.
  bool spend(std::size_t cost) {
    if (budget < cost) {
      exhausted = true;
      return false;
    }
    budget -= cost;
    return true;
  }

  void reached(std::size_t position) {
    constexpr std::size_t kProgressStep = std::size_t{1} << 16;
    if (!onProgress || position < reported + kProgressStep) return;
    reported = position;
    onProgress(position);
  }
};

// The first good frame after `from`, or nothing: when there is none, or when
// the search's budget ran out (search.exhausted).
KeyedFrame nextGoodFrame(std::span<const std::uint8_t> bytes, std::size_t from,
                         const TypeRegistry& registry, Search& search) {
  for (std::size_t start = from; bytes.size() - start >= kSmallestFrame + 1; ++start) {
    search.reached(start);
    if (!plausibleFrameAt(bytes, start)) continue;
    const std::uint32_t length = byte_order::load32(bytes.data() + start);
    if (!search.spend(length)) return {};
    if (byte_order::load32(bytes.data() + start + length - 4) !=
        Crc32::compute(bytes.data(), start, length - 4)) {
      continue;
    }
    if (!search.spend(length)) return {};
    Attempt attempt = decodeAt(bytes, start, length, registry);
    if (attempt.frame) return std::move(attempt.frame);
  }
  return {};
}

}  // namespace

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
                const std::function<void(const DamagedRange&)>& onDamage,
                const ScanProgress& onProgress) {
  Search search{damageSearchBudget(bytes.size()), onProgress};
  std::size_t position = 0;
  while (position < bytes.size()) {
    search.reached(position);
    Attempt failed;
    {
      BinaryReaderImpl reader(bytes.subspan(position), registry);
      KeyedFrame frame;
      try {
        frame = reader.readFrame(static_cast<std::int64_t>(position));
        if (!frame) failed.damage = missingFrameAt(bytes, position);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        failed.damage = FrameDamage::Undecodable;
        failed.detail = e.what();
      }
      if (frame) {
        position += frame->length;
        onFrame(std::move(frame));
        continue;
      }
    }
    // Reading the bad frame checksummed its length's worth of bytes, when
    // that fitted; a run of such frames is paid for like the search.
    if (failed.damage == FrameDamage::BadChecksum || failed.damage == FrameDamage::Undecodable) {
      search.spend(byte_order::load32(bytes.data() + position));
    }
    KeyedFrame next = search.exhausted ? KeyedFrame{} : nextGoodFrame(bytes, position + 1, registry, search);
    const std::size_t end = next ? static_cast<std::size_t>(next->offset) : bytes.size();
    if (failed.damage == FrameDamage::BeyondEnd && !next && !search.exhausted) {
      failed.damage = FrameDamage::TornTail;
    }
    onDamage(DamagedRange{static_cast<std::int64_t>(position),
                          static_cast<std::int64_t>(end - position), failed.damage,
                          std::move(failed.detail), !next && search.exhausted});
    if (!next) break;
    position = end + next->length;
    onFrame(std::move(next));
  }
  if (onProgress) onProgress(bytes.size());
}

}  // namespace tesk
