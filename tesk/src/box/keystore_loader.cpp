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
//
// A box file read in pieces is planned the same way from a copy of its
// keys (planFrames); the key store then makes the live entries in key
// order, without their frames, and the reader decodes the frames into
// them in file order.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary/byte_order.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "box/keystore_loader.h"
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

  SortRecord() = default;
  SortRecord(std::uint64_t high, std::uint64_t low, std::size_t index, bool deleted)
      : high(high),
        low(low),
        indexAndDeleted(index | (deleted ? kDeleted : 0)) {}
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
// The 8 bytes at `at` as a big-endian number.
inline std::uint64_t bigEndian(const unsigned char* at) noexcept {
  const std::uint64_t word = byte_order::load64(at);
#if defined(__GNUC__)
  return __builtin_bswap64(word);
#else
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFFu);
  return swapped;
#endif
}

// The 16 bytes weighted and read as two big-endian numbers.
void weighAndPack(unsigned char (&bytes)[16], std::uint64_t& high, std::uint64_t& low) {
  // Below 0x80 every byte weighs its value: keys of ASCII text need no
  // weighing byte by byte.
  const std::uint64_t first = byte_order::load64(bytes);
  const std::uint64_t second = byte_order::load64(bytes + 8);
  if (((first | second) & 0x8080808080808080u) != 0) {
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(byteWeight(byte));
  }
  // Big-endian: the first byte decides first.
  high = bigEndian(bytes);
  low = bigEndian(bytes + 8);
}

void packPrefix(std::string_view text, std::size_t from, std::uint64_t& high, std::uint64_t& low) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, text.data() + from, std::min<std::size_t>(text.size() - from, 16));
  weighAndPack(bytes, high, low);
}

// The low `count` bytes (at most 8) of a little-endian word.
constexpr std::uint64_t lowBytes(std::uint64_t word, std::size_t count) noexcept {
  return count >= 8 ? word : word & ((std::uint64_t{1} << (8 * count)) - 1);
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
  void prefix(std::size_t i, std::size_t from, std::uint64_t& high, std::uint64_t& low) const {
    packPrefix(text(i), from, high, low);
  }
  // How many of the first `limit` bytes of the text of key i are those of
  // `first`.
  std::size_t match(std::size_t i, std::string_view first, std::size_t limit) const noexcept {
    const std::string_view text = this->text(i);
    std::size_t n = 0;
    while (n < limit && text[n] == first[n]) ++n;
    return n;
  }

 private:
  const std::vector<KeyedFrame>& frames_;
};

// The keys of frames in the bytes of a box file, read in place: a frame is
// its 4-byte length, the key kind (0 integer, 1 string), the key (4 bytes,
// or a length byte and UTF-8), the value, the checksum. Any key may be read
// 16 bytes beyond its end (FrameKeys keeps that room), in words instead of
// bytes.
class FileKeys {
 public:
  FileKeys(std::span<const std::uint8_t> bytes, std::span<const std::uint64_t> offsets)
      : bytes_(bytes.data()),
        offsets_(offsets) {}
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
  void prefix(std::size_t i, std::size_t from, std::uint64_t& high, std::uint64_t& low) const noexcept {
    const std::string_view text = this->text(i);
    if constexpr (std::endian::native != std::endian::little) {
      packPrefix(text, from, high, low);
      return;
    }
    const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + from;
    const std::size_t count = std::min<std::size_t>(text.size() - from, 16);
    unsigned char bytes[16];
    const std::uint64_t first = lowBytes(byte_order::load64(at), count);
    const std::uint64_t second = count > 8 ? lowBytes(byte_order::load64(at + 8), count - 8) : 0;
    std::memcpy(bytes, &first, 8);
    std::memcpy(bytes + 8, &second, 8);
    weighAndPack(bytes, high, low);
  }
  std::size_t match(std::size_t i, std::string_view first, std::size_t limit) const noexcept {
    const auto* text = reinterpret_cast<const unsigned char*>(this->text(i).data());
    const auto* other = reinterpret_cast<const unsigned char*>(first.data());
    for (std::size_t n = 0; n < limit; n += 8) {
      const std::uint64_t differ = byte_order::load64(text + n) ^ byte_order::load64(other + n);
      if (differ != 0) return std::min(limit, n + static_cast<std::size_t>(std::countr_zero(differ)) / 8);
    }
    return limit;
  }
  // Weighted bytes in lexicographic order: for well-formed UTF-8 the order
  // of the keys.
  int compareText(std::size_t a, std::size_t b) const noexcept {
    const std::string_view x = text(a);
    const std::string_view y = text(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (x[i] != y[i]) {
        return byteWeight(static_cast<unsigned char>(x[i])) < byteWeight(static_cast<unsigned char>(y[i]))
                   ? -1
                   : 1;
      }
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
  }

 private:
  const std::uint8_t* key(std::size_t i) const noexcept { return bytes_ + offsets_[i] + 4; }

  const std::uint8_t* bytes_;
  std::span<const std::uint64_t> offsets_;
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
    common = keys.match(k, first, std::min(common, text.size()));
    if (common == 0) break;
  }
  return common;
}

// Below this many records a comparison sort is cheaper than the counting
// passes.
constexpr std::size_t kRadixMinimum = 1024;

// Digit `d` (0 the lowest) of `Bits` bits of a record's sort bytes: `low`,
// then `high`.
template <int Bits>
inline unsigned sortDigit(const SortRecord& record, int d) noexcept {
  constexpr int kPerWord = 64 / Bits;
  const std::uint64_t word = d < kPerWord ? record.low : record.high;
  return static_cast<unsigned>(word >> (Bits * (d % kPerWord))) & ((1u << Bits) - 1);
}

// Sorts the records by (high, low) and keeps records with equal ones in
// the order they come in (file order): one stable counting pass per digit,
// from the lowest, and none for a digit that every record shares, as the
// leading bytes of keys of one length and the padding of short ones do. A
// box file holds many frames; this takes a few steps per frame where a
// comparison sort takes a few dozen. Digits of 16 bits halve the passes of
// a large sort; their counts (4 MiB) are not worth it for a small one.
template <int Bits>
void radixSort(SortRecord* begin, SortRecord* end) {
  const auto count = static_cast<std::size_t>(end - begin);
  constexpr int kDigits = 128 / Bits;
  constexpr std::size_t kValues = std::size_t{1} << Bits;
  PageVector<std::size_t> counts(kDigits * kValues);
  for (const SortRecord* record = begin; record != end; ++record) {
    for (int d = 0; d < kDigits; ++d) ++counts[kValues * d + sortDigit<Bits>(*record, d)];
  }
  PageVector<SortRecord> scratch(count);
  SortRecord* from = begin;
  SortRecord* to = scratch.data();
  for (int d = 0; d < kDigits; ++d) {
    std::size_t* digitCounts = counts.data() + kValues * d;
    if (digitCounts[sortDigit<Bits>(*begin, d)] == count) continue;
    std::size_t place = 0;
    for (std::size_t value = 0; value < kValues; ++value) place += std::exchange(digitCounts[value], place);
    for (const SortRecord* record = from; record != from + count; ++record) {
      to[digitCounts[sortDigit<Bits>(*record, d)]++] = *record;
    }
    std::swap(from, to);
  }
  if (from != begin) std::copy(from, from + count, begin);
}

void radixSort(SortRecord* begin, SortRecord* end) {
  constexpr std::ptrdiff_t kWideDigitsMinimum = std::ptrdiff_t{1} << 18;
  if (end - begin >= kWideDigitsMinimum) {
    radixSort<16>(begin, end);
  } else {
    radixSort<8>(begin, end);
  }
}

// What loading a file's frames into an empty store makes of it.
struct LoadPlan {
  // Indices of the frames that hold the live entries, in key order.
  PageVector<std::size_t> live;
  // Frames displaced by a later frame of their key.
  std::int64_t displaced = 0;
  // The highest integer key ever written, at least the one before.
  std::int64_t highestInteger = 0;
};

template <typename Keys>
LoadPlan planLoad(const Keys& keys, std::int64_t autoIncrementKey) {
  // Integer keys sort before string keys: two runs, sorted apart.
  PageVector<SortRecord> records;
  records.reserve(keys.size());
  adviseHugePages(records.data(), records.capacity() * sizeof(SortRecord));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys.isInt(i)) {
      records.emplace_back(static_cast<std::uint64_t>(keys.intKey(i)) ^ kSignFlip, 0, i, keys.deleted(i));
    }
  }
  const auto integerCount = static_cast<std::ptrdiff_t>(records.size());
  const std::size_t common = commonPrefixLength(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!keys.isInt(i)) {
      std::uint64_t high;
      std::uint64_t low;
      keys.prefix(i, common, high, low);
      records.emplace_back(high, low, i, keys.deleted(i));
    }
  }

  // Within each run: by leading bytes, then by the whole key, then by file
  // position, so that the frames of one key stay in file order. A box
  // filled in key order (an import of sorted data, a log keyed by a rising
  // number) is already sorted: one linear check spares it the sort.
  // Records that share their leading bytes are in file order after the
  // counting sort; only where their keys differ beyond those bytes does a
  // comparison of the whole keys order them.
  const auto samePrefix = [](const SortRecord& a, const SortRecord& b) {
    return a.high == b.high && a.low == b.low;
  };
  const auto sortUnlessSorted = [&](auto begin, auto end, const auto& less) {
    if (std::is_sorted(begin, end, less)) return;
    if (end - begin < static_cast<std::ptrdiff_t>(kRadixMinimum)) {
      std::sort(begin, end, less);
      return;
    }
    radixSort(&*begin, &*begin + (end - begin));
    for (auto run = begin; run != end;) {
      auto runEnd = std::next(run);
      while (runEnd != end && samePrefix(*run, *runEnd)) ++runEnd;
      if (runEnd - run > 1 && !std::is_sorted(run, runEnd, less)) std::sort(run, runEnd, less);
      run = runEnd;
    }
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
  plan.live.reserve(records.size());
  const auto count = records.size();
  const auto integers = static_cast<std::size_t>(integerCount);
  std::size_t i = 0;
  while (i < count) {
    const SortRecord& first = records[i];
    const bool integer = i < integers;
    const std::size_t runEnd = integer ? integers : count;
    bool present = false;
    bool written = false;
    std::int64_t displaced = 0;
    std::size_t j = i;
    for (;;) {
      if (present) ++displaced;
      present = !records[j].deleted();
      written = written || present;
      ++j;
      if (j == runEnd) break;
      const SortRecord& next = records[j];
      if (next.high != first.high || next.low != first.low) break;
      if (!integer && keys.compareText(first.index(), next.index()) != 0) break;
    }
    plan.displaced += displaced;
    if (present) plan.live.push_back(records[j - 1].index());
    // Every write of an integer key raises the highest key, also one that
    // a later deletion undoes.
    if (integer && written) {
      plan.highestInteger = std::max(plan.highestInteger, static_cast<std::int64_t>(first.high ^ kSignFlip));
    }
    i = j;
  }
  return plan;
}

// The plan of frames that are new keys in strictly ascending order, none a
// deletion: every frame is a live entry and none displaces another. Empty
// when the frames are not such.
std::optional<LoadPlan> planAscending(const std::vector<KeyedFrame>& frames, std::int64_t autoIncrementKey) {
  LoadPlan plan;
  plan.highestInteger = autoIncrementKey;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const KeyedFrame& frame = frames[i];
    if (frame->deleted) return std::nullopt;
    if (i != 0 && DefaultKeyOrder::compare(frames[i - 1].key, frame.key) >= 0) return std::nullopt;
    if (frame.key.isInt()) plan.highestInteger = std::max(plan.highestInteger, frame.key.intUnchecked());
  }
  plan.live.resize(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) plan.live[i] = i;
  return plan;
}

}  // namespace

FramePlan planFrames(const FrameKeys& keys) {
  LoadPlan plan = planLoad(FileKeys(keys.bytes(), keys.offsets()), -1);
  FramePlan result;
  result.live = std::move(plan.live);
  result.displaced = plan.displaced;
  result.highestInteger = plan.highestInteger;
  return result;
}

void Keystore::loadFrames(std::vector<KeyedFrame> frames) {
  // The sort reproduces the default order only; anything else takes the
  // frames one at a time.
  if (store_.comparator() != &defaultKeyComparator) {
    for (const KeyedFrame& frame : frames) insert(frame, false);
    return;
  }
  std::optional<LoadPlan> ascending = planAscending(frames, autoIncrementKey_);
  const LoadPlan plan = ascending ? std::move(*ascending) : planLoad(DecodedKeys(frames), autoIncrementKey_);
  const PageVector<std::size_t>& live = plan.live;
  if (store_.length() != 0) {
    // Frames that only write keys go behind the entries already there when
    // all their keys sort after those entries: then the first live key is
    // the smallest key of the frames, and the store refuses it before it
    // changes anything if it holds that key or a larger one. A deletion
    // could remove an entry from anywhere; such frames, and frames the
    // store refuses, go in one at a time.
    const bool onlyWrites =
        std::none_of(frames.begin(), frames.end(), [](const KeyedFrame& frame) { return frame->deleted; });
    if (!onlyWrites || live.empty()) {
      for (const KeyedFrame& frame : frames) insert(frame, false);
      return;
    }
  }
  std::size_t taken = 0;
  try {
    store_.appendAscending(live.size(), [&](std::size_t k) {
#if defined(__GNUC__)
      // The frames lie in file order, the entries come in key order: fetch
      // a frame and its key a few entries ahead.
      constexpr std::size_t kAhead = 8;
      if (k + kAhead < live.size()) __builtin_prefetch(&frames[live[k + kAhead]]);
#endif
      taken = k;
      KeyedFrame& frame = frames[live[k]];
      // The first is copied: the frames stay whole should the store refuse it.
      if (k == 0) return std::pair<Key, FramePtr>(frame.key, frame.frame);
      return std::pair<Key, FramePtr>(std::move(frame.key), std::move(frame.frame));
    });
  } catch (const std::invalid_argument&) {
    if (taken != 0) throw;
    for (const KeyedFrame& frame : frames) insert(frame, false);
    return;
  }
  deletedEntries_ += plan.displaced;
  autoIncrementKey_ = plan.highestInteger;
}

}  // namespace tesk
