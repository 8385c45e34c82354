#pragma once

// Reads a box file past its damage. Opening a box stops at the first bad
// frame (FrameHelper); the scanner goes on: after a bad stretch it searches
// forward, byte by byte, for the next offset where a frame's length and
// checksum hold and the frame decodes, and reads on from there. It serves
// checking a file and salvaging what a damaged one still holds.
//
// Crafted bytes can put a large length that fits at every offset; checking
// each of those frames by checksumming it whole would cost time that grows
// with the square of the file's size. The search checksums a candidate in
// bounded time instead (FrameSearch), so that it always reaches the end of
// the file. Only decoding a frame whose checksum holds costs the frame's
// length; frames that then fail to decode are what crafted bytes can pile
// up, and they draw on a budget. When that runs out, the rest of the file
// is one damaged range.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "binary/frame.h"
#include "crypto/crc32.h"
#include "tesk/damage.h"
#include "tesk/registry/type_registry.h"

namespace tesk {

// Bytes of frames whose checksum holds but which do not decode that a scan
// of `size` bytes may decode in all: a few passes over the data. Real
// damage almost never produces such a frame; only crafted data reaches the
// budget.
std::uint64_t damageSearchBudget(std::size_t size);

// The search for frames after damage, shared by the scan and by opening's
// decision to keep what it cuts off. It goes through the bytes offset by
// offset and stops where a frame can start: a length that fits, a key kind
// that exists, a key that fits, and a stored checksum that matches. Each
// offset costs a bounded amount of work whatever the length its bytes
// claim: long ranges are checksummed through a Crc32RangeIndex over the
// bytes from where the first search starts, made by that search. A search
// through n bytes therefore costs O(n) on any input.
class FrameSearch {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Searches `bytes`. `onProgress`, when given, hears now and then how far
  // the search got.
  explicit FrameSearch(std::span<const std::uint8_t> bytes, const ScanProgress* onProgress = nullptr);
  ~FrameSearch();

  // Whether the last 4 of the `length` bytes at `start` (inside the bytes,
  // length at least 8) are the checksum of the others. In bounded time
  // once a search has begun at or before `start`; before that, the range
  // is checksummed whole, as reading a sound file does.
  bool checksumHolds(std::size_t start, std::size_t length);

  // The first offset at or after `from` where a frame's length, key and
  // checksum hold; kNone when there is none.
  std::size_t next(std::size_t from);

  // Reports progress at `position`, at most once per 64 KiB.
  void reached(std::size_t position);

 private:
  std::span<const std::uint8_t> bytes_;
  // Over the bytes from indexBase_ on; made by the first search.
  std::unique_ptr<Crc32RangeIndex> index_;
  std::size_t indexBase_ = 0;
  const ScanProgress* onProgress_;
  std::size_t reported_ = 0;
};

// Whether `bytes` are one whole frame once its length field says it is
// bytes.size() long: their last 4 bytes are the checksum of the others
// with that length field. Tells the last frame of a file with damage
// confined to its length field from a frame cut short.
bool wholeFrameButForItsLength(std::span<const std::uint8_t> bytes);

// Hands every good frame (with its offset and length) to `onFrame` and
// every damaged range to `onDamage`, in file order; together they cover
// every byte of `bytes` once. Decoding errors are reported as damage, never
// raised. Memory stays that of one frame at a time, besides the search's
// index (4 bytes per 256). The search after damage tries every offset to
// the end of the file; only when frames that do not decode have used up
// damageSearchBudget(bytes.size()) is everything from the damage on one
// range with `searchStopped` set. `onProgress`, when given, hears how far
// the scan got.
void scanFrames(std::span<const std::uint8_t> bytes, const TypeRegistry& registry,
                const std::function<void(KeyedFrame)>& onFrame,
                const std::function<void(const DamagedRange&)>& onDamage,
                const ScanProgress& onProgress = {});

}  // namespace tesk
