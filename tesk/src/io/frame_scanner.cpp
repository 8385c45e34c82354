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
  FramePtr frame;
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

// The frame at `start`, or what keeps it from being one.
Attempt readAt(std::span<const std::uint8_t> bytes, std::size_t start,
               const TypeRegistry& registry) {
  const std::size_t available = bytes.size() - start;
  Attempt attempt;
  if (available < kLengthField) {
    attempt.damage = FrameDamage::TornTail;
    return attempt;
  }
  const std::uint32_t length = byte_order::load32(bytes.data() + start);
  if (length < kSmallestFrame) {
    attempt.damage = FrameDamage::BadLength;
  } else if (length > available) {
    attempt.damage = FrameDamage::BeyondEnd;
  } else if (byte_order::load32(bytes.data() + start + length - 4) !=
             Crc32::compute(bytes.data(), start, length - 4)) {
    attempt.damage = FrameDamage::BadChecksum;
  } else {
    return decodeAt(bytes, start, length, registry);
  }
  return attempt;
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

// The first good frame after `from`, or nothing.
FramePtr nextGoodFrame(std::span<const std::uint8_t> bytes, std::size_t from,
                       const TypeRegistry& registry) {
  for (std::size_t start = from; bytes.size() - start >= kSmallestFrame + 1; ++start) {
    if (!plausibleFrameAt(bytes, start)) continue;
    const std::uint32_t length = byte_order::load32(bytes.data() + start);
    if (byte_order::load32(bytes.data() + start + length - 4) !=
        Crc32::compute(bytes.data(), start, length - 4)) {
      continue;
    }
    Attempt attempt = decodeAt(bytes, start, length, registry);
    if (attempt.frame) return std::move(attempt.frame);
  }
  return nullptr;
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

void scanFrames(std::span<const std::uint8_t> bytes, const TypeRegistry& registry,
                const std::function<void(FramePtr)>& onFrame,
                const std::function<void(const DamagedRange&)>& onDamage) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    {
      BinaryReaderImpl reader(bytes.subspan(position), registry);
      FramePtr frame;
      try {
        frame = reader.readFrame(static_cast<std::int64_t>(position));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        // Classified below.
      }
      if (frame) {
        position += frame->length;
        onFrame(std::move(frame));
        continue;
      }
    }
    Attempt failed = readAt(bytes, position, registry);
    FramePtr next = nextGoodFrame(bytes, position + 1, registry);
    const std::size_t end = next ? static_cast<std::size_t>(next->offset) : bytes.size();
    if (failed.damage == FrameDamage::BeyondEnd && !next) failed.damage = FrameDamage::TornTail;
    onDamage(DamagedRange{static_cast<std::int64_t>(position),
                          static_cast<std::int64_t>(end - position), failed.damage,
                          std::move(failed.detail)});
    if (!next) break;
    position = end + next->length;
    onFrame(std::move(next));
  }
}

}  // namespace tesk
