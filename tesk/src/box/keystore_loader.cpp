// Loading a whole box file into an empty key store.
//
// Inserting the frames one by one costs a search per frame, and with frames
// in random key order nearly every comparison of that search is a cache
// miss on a node somewhere in the list. Here the frames are sorted by key
// instead, on compact records that carry the leading bytes of their key, so
// that the sort touches the frames themselves only for ties. The last frame
// of every key then decides whether the key is live, and the live entries
// go into the index in one ascending pass.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "box/key_comparator.h"
#include "box/keystore.h"
#include "platform/huge_pages.h"

namespace tesk {

namespace {

// A frame's place in the sort: its key's leading bytes, then the frame's
// position in the file. Equal `high` and `low` do not make equal keys; the
// full keys decide then. The record also tells whether the frame is a
// deletion, so that the frames themselves, spread over memory, are read
// again only for the live entries and for ties.
struct SortRecord {
  std::uint64_t high;
  std::uint64_t low;
  std::uint64_t indexAndDeleted;

  static constexpr std::uint64_t kDeleted = std::uint64_t{1} << 63;

  SortRecord(std::uint64_t high, std::uint64_t low, std::size_t index, bool deleted)
      : high(high), low(low), indexAndDeleted(index | (deleted ? kDeleted : 0)) {}
  std::size_t index() const noexcept { return static_cast<std::size_t>(indexAndDeleted & ~kDeleted); }
  bool deleted() const noexcept { return (indexAndDeleted & kDeleted) != 0; }
};

// Integer keys in the records: offset so that the unsigned order is the
// signed one.
constexpr std::uint64_t kSignFlip = std::uint64_t{1} << 63;

// The same weights as the key order's: UTF-16 order differs from byte order
// only in that EE and EF (U+E000..U+FFFF) sort above F0..FF (supplementary
// characters, surrogate pairs in UTF-16).
constexpr unsigned byteWeight(unsigned char byte) {
  if (byte < 0xEE) return byte;
  if (byte <= 0xEF) return byte + 0x10u;
  return byte - 2u;
}

// Sixteen bytes of `text` from `from` on, weighted, big-endian, padded with
// zeros. A key that ends inside them pads with the weight of byte 0, so two
// keys that differ only there tie and are compared in full.
void packPrefix(const std::string& text, std::size_t from, std::uint64_t& high,
                std::uint64_t& low) {
  std::uint64_t words[2] = {0, 0};
  const std::size_t end = std::min(text.size(), from + 16);
  for (std::size_t i = from; i < end; ++i) {
    const std::size_t at = i - from;
    words[at / 8] |= std::uint64_t{byteWeight(static_cast<unsigned char>(text[i]))}
                     << (8 * (7 - at % 8));
  }
  high = words[0];
  low = words[1];
}

// Length of the longest common prefix of every string key.
std::size_t commonPrefixLength(const std::vector<FramePtr>& frames) {
  const std::string* first = nullptr;
  std::size_t common = 0;
  for (const FramePtr& frame : frames) {
    if (!frame->key.isString()) continue;
    const std::string& text = frame->key.asString();
    if (first == nullptr) {
      first = &text;
      common = text.size();
      continue;
    }
    const std::size_t n = std::min(common, text.size());
    std::size_t i = 0;
    while (i < n && text[i] == (*first)[i]) ++i;
    common = i;
    if (common == 0) break;
  }
  return common;
}

}  // namespace

void Keystore::loadFrames(std::vector<FramePtr> frames) {
  // The sort reproduces the default order only; anything else, and a store
  // that already holds entries, takes the frames one at a time.
  if (store_.length() != 0 || store_.comparator() != &defaultKeyComparator) {
    for (FramePtr& frame : frames) insert(std::move(frame), false);
    return;
  }

  // Integer keys sort before string keys: two runs, sorted apart.
  std::vector<SortRecord> records;
  records.reserve(frames.size());
  adviseHugePages(records.data(), records.capacity() * sizeof(SortRecord));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& frame = *frames[i];
    if (frame.key.isInt()) {
      records.emplace_back(static_cast<std::uint64_t>(frame.key.asInt()) ^ kSignFlip, 0, i,
                           frame.deleted);
    }
  }
  const auto integerCount = static_cast<std::ptrdiff_t>(records.size());
  const std::size_t common = commonPrefixLength(frames);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& frame = *frames[i];
    if (frame.key.isString()) {
      std::uint64_t high;
      std::uint64_t low;
      packPrefix(frame.key.asString(), common, high, low);
      records.emplace_back(high, low, i, frame.deleted);
    }
  }

  // Within each run: by leading bytes, then by the whole key, then by file
  // position, so that the frames of one key stay in file order.
  std::sort(records.begin(), records.begin() + integerCount,
            [](const SortRecord& a, const SortRecord& b) {
              if (a.high != b.high) return a.high < b.high;
              return a.index() < b.index();
            });
  std::sort(records.begin() + integerCount, records.end(),
            [&frames](const SortRecord& a, const SortRecord& b) {
              if (a.high != b.high) return a.high < b.high;
              if (a.low != b.low) return a.low < b.low;
              const int order =
                  defaultKeyComparator(frames[a.index()]->key, frames[b.index()]->key);
              if (order != 0) return order < 0;
              return a.index() < b.index();
            });

  // Replay each key's frames in file order: a frame displaces the key's
  // entry when the key is present, and the key is present after its last
  // frame exactly when that frame is not a deletion.
  std::vector<std::size_t> live;
  std::int64_t displaced = 0;
  std::int64_t highestInteger = autoIncrementKey_;
  const auto count = records.size();
  const auto integers = static_cast<std::size_t>(integerCount);
  std::size_t i = 0;
  while (i < count) {
    const SortRecord& first = records[i];
    const bool integer = i < integers;
    const std::size_t runEnd = integer ? integers : count;
    bool present = false;
    bool written = false;
    std::size_t j = i;
    for (;;) {
      if (present) ++displaced;
      present = !records[j].deleted();
      written = written || present;
      ++j;
      if (j == runEnd) break;
      const SortRecord& next = records[j];
      if (next.high != first.high || next.low != first.low) break;
      if (!integer && defaultKeyComparator(frames[first.index()]->key,
                                           frames[next.index()]->key) != 0) {
        break;
      }
    }
    if (present) live.push_back(records[j - 1].index());
    // Every write of an integer key raises the highest key, also one that
    // a later deletion undoes.
    if (integer && written) {
      highestInteger = std::max(highestInteger, static_cast<std::int64_t>(first.high ^ kSignFlip));
    }
    i = j;
  }
  records = {};

  store_.appendAscending(live.size(), [&](std::size_t k) {
#if defined(__GNUC__)
    // The frames lie in file order, the entries come in key order: fetch
    // the pointer to a frame, and a few entries later the frame itself.
    constexpr std::size_t kAhead = 8;
    if (k + 2 * kAhead < live.size()) __builtin_prefetch(&frames[live[k + 2 * kAhead]]);
    if (k + kAhead < live.size()) __builtin_prefetch(frames[live[k + kAhead]].get());
#endif
    FramePtr& frame = frames[live[k]];
    return std::pair<Key, FramePtr>(frame->key, std::move(frame));
  });
  deletedEntries_ += displaced;
  autoIncrementKey_ = highestInteger;
}

}  // namespace tesk
