// Loading a whole box file into an empty key store.
//
// Inserting the frames one by one costs a search per frame, and with frames
// in random key order nearly every comparison of that search is a cache
// miss on a node somewhere in the list. Here the frames are sorted by key
// instead, on compact records that carry the leading bytes of their key, so
// that the sort touches the frames themselves only for ties. The last frame
// of every key then decides whether the key is live, and the live entries
// go into the index in one ascending pass.
//
// A box file held in memory is loaded the same way, with the keys read
// from the file's bytes: the sort needs no decoded frame, so the frames
// are decoded afterwards, in file order, and each is dropped at once
// unless it holds a live entry. Opening a file full of dead frames then
// costs memory for the live data only.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary/byte_order.h"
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
void packPrefix(std::string_view text, std::size_t from, std::uint64_t& high,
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

// The keys of frames held in memory.
class DecodedKeys {
 public:
  explicit DecodedKeys(const std::vector<KeyedFrame>& frames) : frames_(frames) {}
  std::size_t size() const noexcept { return frames_.size(); }
  bool isInt(std::size_t i) const noexcept { return frames_[i].key.isInt(); }
  std::int64_t intKey(std::size_t i) const noexcept { return frames_[i].key.intUnchecked(); }
  std::string_view text(std::size_t i) const noexcept { return frames_[i].key.stringUnchecked(); }
  bool deleted(std::size_t i) const noexcept { return frames_[i]->deleted; }
  // The order of two string keys.
  int compareText(std::size_t a, std::size_t b) const {
    return defaultKeyComparator(frames_[a].key, frames_[b].key);
  }

 private:
  const std::vector<KeyedFrame>& frames_;
};

// The keys of frames in the bytes of a box file, read in place: a frame is
// its 4-byte length, the key kind (0 integer, 1 string), the key (4 bytes,
// or a length byte and UTF-8), the value, the checksum.
class FileKeys {
 public:
  FileKeys(std::span<const std::uint8_t> bytes, const std::vector<std::uint64_t>& offsets)
      : bytes_(bytes.data()), offsets_(offsets) {}
  std::size_t size() const noexcept { return offsets_.size(); }
  bool isInt(std::size_t i) const noexcept { return key(i)[0] == 0; }
  std::int64_t intKey(std::size_t i) const noexcept { return byte_order::load32(key(i) + 1); }
  std::string_view text(std::size_t i) const noexcept {
    const std::uint8_t* at = key(i);
    return {reinterpret_cast<const char*>(at + 2), at[1]};
  }
  bool deleted(std::size_t i) const noexcept {
    const std::uint8_t* at = key(i);
    const std::size_t keyBytes = at[0] == 0 ? 5 : 2 + std::size_t{at[1]};
    return byte_order::load32(bytes_ + offsets_[i]) == 4 + keyBytes + 4;
  }
  // The key of frame i.
  Key keyAt(std::size_t i) const {
    if (isInt(i)) return Key(intKey(i));
    return Key(text(i));
  }
  // Brings the place of frame i, and then its key, towards the cache.
  void prefetchPlace([[maybe_unused]] std::size_t i) const noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(&offsets_[i]);
#endif
  }
  void prefetchKey([[maybe_unused]] std::size_t i) const noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(key(i));
#endif
  }
  // Weighted bytes in lexicographic order: for well-formed UTF-8 the order
  // of the keys.
  int compareText(std::size_t a, std::size_t b) const noexcept {
    const std::string_view x = text(a);
    const std::string_view y = text(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (x[i] != y[i]) {
        return byteWeight(static_cast<unsigned char>(x[i])) <
                       byteWeight(static_cast<unsigned char>(y[i]))
                   ? -1
                   : 1;
      }
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
  }

 private:
  const std::uint8_t* key(std::size_t i) const noexcept { return bytes_ + offsets_[i] + 4; }

  const std::uint8_t* bytes_;
  const std::vector<std::uint64_t>& offsets_;
};

// Length of the longest common prefix of every string key.
template <typename Keys>
std::size_t commonPrefixLength(const Keys& keys) {
  std::string_view first;
  bool haveFirst = false;
  std::size_t common = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys.isInt(k)) continue;
    const std::string_view text = keys.text(k);
    if (!haveFirst) {
      first = text;
      haveFirst = true;
      common = text.size();
      continue;
    }
    const std::size_t n = std::min(common, text.size());
    std::size_t i = 0;
    while (i < n && text[i] == first[i]) ++i;
    common = i;
    if (common == 0) break;
  }
  return common;
}

// What loading a file's frames into an empty store makes of it.
struct LoadPlan {
  // Indices of the frames that hold the live entries, in key order.
  std::vector<std::size_t> live;
  // Frames displaced by a later frame of their key.
  std::int64_t displaced = 0;
  // The highest integer key ever written, at least the one before.
  std::int64_t highestInteger = 0;
};

template <typename Keys>
LoadPlan planLoad(const Keys& keys, std::int64_t autoIncrementKey) {
  // Integer keys sort before string keys: two runs, sorted apart.
  std::vector<SortRecord> records;
  records.reserve(keys.size());
  adviseHugePages(records.data(), records.capacity() * sizeof(SortRecord));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys.isInt(i)) {
      records.emplace_back(static_cast<std::uint64_t>(keys.intKey(i)) ^ kSignFlip, 0, i,
                           keys.deleted(i));
    }
  }
  const auto integerCount = static_cast<std::ptrdiff_t>(records.size());
  const std::size_t common = commonPrefixLength(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!keys.isInt(i)) {
      std::uint64_t high;
      std::uint64_t low;
      packPrefix(keys.text(i), common, high, low);
      records.emplace_back(high, low, i, keys.deleted(i));
    }
  }

  // Within each run: by leading bytes, then by the whole key, then by file
  // position, so that the frames of one key stay in file order. A box
  // filled in key order (an import of sorted data, a log keyed by a rising
  // number) is already sorted: one linear check spares it the sort.
  const auto sortUnlessSorted = [](auto begin, auto end, const auto& less) {
    if (!std::is_sorted(begin, end, less)) std::sort(begin, end, less);
  };
  sortUnlessSorted(records.begin(), records.begin() + integerCount,
                   [](const SortRecord& a, const SortRecord& b) {
                     if (a.high != b.high) return a.high < b.high;
                     return a.index() < b.index();
                   });
  sortUnlessSorted(records.begin() + integerCount, records.end(),
                   [&keys](const SortRecord& a, const SortRecord& b) {
                     if (a.high != b.high) return a.high < b.high;
                     if (a.low != b.low) return a.low < b.low;
                     const int order = keys.compareText(a.index(), b.index());
                     if (order != 0) return order < 0;
                     return a.index() < b.index();
                   });

  // Replay each key's frames in file order: a frame displaces the key's
  // entry when the key is present, and the key is present after its last
  // frame exactly when that frame is not a deletion.
  LoadPlan plan;
  plan.highestInteger = autoIncrementKey;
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
      if (present) ++plan.displaced;
      present = !records[j].deleted();
      written = written || present;
      ++j;
      if (j == runEnd) break;
      const SortRecord& next = records[j];
      if (next.high != first.high || next.low != first.low) break;
      if (!integer && keys.compareText(first.index(), next.index()) != 0) break;
    }
    if (present) plan.live.push_back(records[j - 1].index());
    // Every write of an integer key raises the highest key, also one that
    // a later deletion undoes.
    if (integer && written) {
      plan.highestInteger =
          std::max(plan.highestInteger, static_cast<std::int64_t>(first.high ^ kSignFlip));
    }
    i = j;
  }
  return plan;
}

// The place of frame `index` among the live frames in file order: the live
// frames below it in the file, counted from the bits of `liveBits` (one per
// frame) and the counts of `liveBefore` (per word of bits). Where the
// processor counts bits in one instruction, a copy built for it is chosen
// when the program starts.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::size_t livePlace(std::size_t index, const std::vector<std::uint64_t>& liveBits,
                      const std::vector<std::size_t>& liveBefore) noexcept {
  const std::uint64_t below = liveBits[index / 64] & ((std::uint64_t{1} << (index % 64)) - 1);
  return liveBefore[index / 64] + static_cast<std::size_t>(std::popcount(below));
}

}  // namespace

void Keystore::loadFrames(std::vector<KeyedFrame> frames) {
  // The sort reproduces the default order only; anything else, and a store
  // that already holds entries, takes the frames one at a time.
  if (store_.length() != 0 || store_.comparator() != &defaultKeyComparator) {
    for (const KeyedFrame& frame : frames) insert(frame, false);
    return;
  }
  const LoadPlan plan = planLoad(DecodedKeys(frames), autoIncrementKey_);
  const std::vector<std::size_t>& live = plan.live;
  store_.appendAscending(live.size(), [&](std::size_t k) {
#if defined(__GNUC__)
    // The frames lie in file order, the entries come in key order: fetch
    // a frame and its key a few entries ahead.
    constexpr std::size_t kAhead = 8;
    if (k + kAhead < live.size()) __builtin_prefetch(&frames[live[k + kAhead]]);
#endif
    KeyedFrame& frame = frames[live[k]];
    return std::pair<Key, FramePtr>(std::move(frame.key), std::move(frame.frame));
  });
  deletedEntries_ += plan.displaced;
  autoIncrementKey_ = plan.highestInteger;
}

void Keystore::loadFrameBytes(std::span<const std::uint8_t> bytes,
                              const std::vector<std::uint64_t>& offsets,
                              const FrameDecoder& decode) {
  if (store_.length() != 0 || store_.comparator() != &defaultKeyComparator) {
    for (std::size_t i = 0; i < offsets.size(); ++i) insert(decode(i), false);
    return;
  }
  LoadPlan plan = planLoad(FileKeys(bytes, offsets), autoIncrementKey_);

  // Which frames hold live entries: one bit per frame, and per word of
  // bits the number of live frames before it, which gives each live
  // frame's place among the live frames in file order.
  const std::size_t words = (offsets.size() + 63) / 64;
  std::vector<std::uint64_t> liveBits(words);
  for (const std::size_t index : plan.live) liveBits[index / 64] |= std::uint64_t{1} << (index % 64);
  std::vector<std::size_t> liveBefore(words);
  std::size_t counted = 0;
  for (std::size_t w = 0; w < words; ++w) {
    liveBefore[w] = counted;
    counted += static_cast<std::size_t>(std::popcount(liveBits[w]));
  }
  auto isLive = [&](std::size_t index) { return (liveBits[index / 64] >> (index % 64)) & 1; };

  // Every frame is decoded, dead ones too: a frame that cannot be decoded
  // stops the load wherever it lies. Only the live ones are kept, in file
  // order.
  std::vector<FramePtr> liveFrames;
  liveFrames.reserve(plan.live.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    FramePtr frame;
    try {
      frame = decode(i).frame;
    } catch (...) {
      // The store is still empty: it takes the frames before this one as
      // inserting them one by one would, and the error goes on.
      liveFrames = {};
      for (std::size_t j = 0; j < i; ++j) insert(decode(j), false);
      throw;
    }
    if (isLive(i)) liveFrames.push_back(std::move(frame));
  }

  // The frames were made in file order and come in key order, their keys
  // read from the file's bytes.
  const FileKeys keys(bytes, offsets);
  const std::vector<std::size_t>& live = plan.live;
  store_.appendAscending(live.size(), [&](std::size_t k) {
    constexpr std::size_t kAhead = 8;
    if (k + 2 * kAhead < live.size()) keys.prefetchPlace(live[k + 2 * kAhead]);
    if (k + kAhead < live.size()) keys.prefetchKey(live[k + kAhead]);
    const std::size_t index = live[k];
    FramePtr& frame = liveFrames[livePlace(index, liveBits, liveBefore)];
    return std::pair<Key, FramePtr>(keys.keyAt(index), std::move(frame));
  });
  deletedEntries_ += plan.displaced;
  autoIncrementKey_ = plan.highestInteger;
}

}  // namespace tesk
