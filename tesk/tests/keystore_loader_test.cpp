// Loading a box file into a key store in one pass (sort by key, then append
// to the index in ascending order) against inserting its frames one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "binary/byte_order.h"
#include "binary/frame_helper.h"
#include "binary_test_util.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "box/keystore_loader.h"
#include "crypto/crc32.h"
#include "io/frame_io_helper.h"
#include "temp_dir.h"
#include "tesk/async/event_loop.h"
#include "tesk/platform/file_system.h"
#include "util/indexable_skip_list.h"

namespace tesk {
namespace {

using testing::ByteVector;
using testing::defaultRegistry;
using testing::encodeFrames;
using testing::rawFrame;

using List = IndexableSkipList<Key, int>;

// --- The index: appending in ascending order -------------------------------

TEST(AppendAscending, BuildsAValidListOfEverySize) {
  // Up to sizes where all twelve levels are in use and the top-level index
  // is filled.
  for (std::size_t count : {0u, 1u, 2u, 17u, 1000u, 60000u}) {
    SCOPED_TRACE(count);
    List list(defaultKeyComparator, count + 7);
    list.appendAscending(count, [](std::size_t i) {
      return std::pair<Key, int>(Key(static_cast<std::int64_t>(i) * 3), static_cast<int>(i));
    });
    ASSERT_EQ(list.TEST_checkInvariants(), "");
    ASSERT_EQ(list.length(), static_cast<std::int64_t>(count));
    if (count >= 60000) { EXPECT_EQ(list.height(), List::maxHeight); }
    for (std::size_t i = 0; i < count; i += 97) {
      const int* got = list.get(Key(static_cast<std::int64_t>(i) * 3));
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, static_cast<int>(i));
      EXPECT_EQ(list.get(Key(static_cast<std::int64_t>(i) * 3 + 1)), nullptr);
    }
    // The list takes ordinary edits afterwards.
    list.insert(Key(-1), -1);
    list.insert(Key(4), 4);
    list.remove(Key(0));
    ASSERT_EQ(list.TEST_checkInvariants(), "");
  }
}

TEST(AppendSorted, BuildsAValidListAndTellsWhereEachValueLies) {
  for (std::size_t count : {0u, 1u, 2u, 1000u, 60000u}) {
    SCOPED_TRACE(count);
    List list(defaultKeyComparator, count + 3);
    std::vector<int*> places(count, nullptr);
    list.appendSorted(
        count, [](std::size_t i) { return Key(static_cast<std::int64_t>(i) * 3); },
        [&](std::size_t i, int& value) { places[i] = &value; });
    // The values are filled in afterwards, through the places given.
    for (std::size_t i = 0; i < count; ++i) *places[i] = static_cast<int>(i);
    ASSERT_EQ(list.TEST_checkInvariants(), "");
    ASSERT_EQ(list.length(), static_cast<std::int64_t>(count));
    int expected = 0;
    for (int value : list.values()) EXPECT_EQ(value, expected++);
    for (std::size_t i = 0; i < count; i += 97) {
      const int* got = list.get(Key(static_cast<std::int64_t>(i) * 3));
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, static_cast<int>(i));
    }
    list.insert(Key(-1), -1);
    list.remove(Key(0));
    ASSERT_EQ(list.TEST_checkInvariants(), "");
  }
}

TEST(AppendAscending, ContinuesBehindEntriesAlreadyThere) {
  std::mt19937 random(5);
  List list(defaultKeyComparator, 5);
  // Integer keys below 20000 in random order, then strings appended: every
  // string sorts after every integer.
  std::vector<int> keys(20000);
  for (int i = 0; i < 20000; ++i) keys[static_cast<std::size_t>(i)] = i;
  std::shuffle(keys.begin(), keys.end(), random);
  for (int key : keys) list.insert(Key(key), key);
  for (int i = 0; i < 3000; ++i) list.remove(Key(static_cast<int>(random() % 20000)));
  const std::int64_t before = list.length();
  list.appendAscending(5000, [](std::size_t i) {
    char text[16];
    std::snprintf(text, sizeof text, "s%05zu", i);
    return std::pair<Key, int>(Key(text), static_cast<int>(i));
  });
  ASSERT_EQ(list.TEST_checkInvariants(), "");
  EXPECT_EQ(list.length(), before + 5000);
  ASSERT_NE(list.get(Key("s04999")), nullptr);
  EXPECT_EQ(*list.get(Key("s04999")), 4999);
}

TEST(AppendAscending, RefusesAKeyThatIsNotGreaterAndKeepsWhatCameBefore) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::size_t kept;
  };
  const Case cases[] = {
      {"repeat", {Key(1), Key(2), Key(2)}, 2},
      {"descending", {Key("b"), Key("a")}, 1},
      {"string then integer", {Key("a"), Key(1)}, 1},
      {"below an existing entry", {Key(0)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List list(defaultKeyComparator, 1);
    if (std::string(c.name) == "below an existing entry") list.insert(Key(0), 0);
    const std::int64_t before = list.length();
    EXPECT_THROW(list.appendAscending(
                     c.keys.size(),
                     [&](std::size_t i) { return std::pair<Key, int>(c.keys[i], static_cast<int>(i)); }),
                 std::invalid_argument);
    EXPECT_EQ(list.length(), before + static_cast<std::int64_t>(c.kept));
    EXPECT_EQ(list.TEST_checkInvariants(), "");
  }
}

// --- Keys copied out of frames ----------------------------------------------

TEST(FrameKeys, GiveBackEveryKeyAsWritten) {
  // String keys of every length around the word sizes the copy and the
  // key's construction read in, plain and non-ASCII, and integer keys, in
  // frames shorter and longer than the fixed copy, over several growths of
  // the copy.
  std::vector<Key> keys;
  for (std::size_t n = 0; n <= 40; ++n) {
    keys.emplace_back(std::string(n, static_cast<char>('a' + n % 26)));
    std::string text = "\xC3\xA9";
    text += std::string(n, 'z');
    keys.emplace_back(text);
  }
  keys.emplace_back(0);
  keys.emplace_back(std::int64_t{4294967295});
  std::vector<KeyedFrame> frames;
  for (int round = 0; round < 200; ++round) {
    for (const Key& key : keys) {
      frames.push_back(round % 2 == 0 ? KeyedFrame::deletion(key)
                                      : KeyedFrame::make(key, Value(std::string(40, 'v'))));
    }
  }
  const ByteVector bytes = encodeFrames(frames);
  FrameKeys copied;
  for (std::size_t at = 0; at < bytes.size(); at += byte_order::load32(bytes.data() + at)) {
    copied.add(bytes.data() + at);
  }
  ASSERT_EQ(copied.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(copied.key(i), frames[i].key) << i;
}

// --- The key store: loading at once against frame by frame -----------------

// String keys that meet at the corners of the key order: a long common
// prefix, keys that differ only after 16 more bytes, a key that is a prefix
// of another, a NUL byte where a shorter key ends, and characters of
// U+E000..U+FFFF against supplementary ones (which sort first in UTF-16).
const std::vector<std::string>& cornerStrings() {
  static const std::vector<std::string> strings = {
      "",
      "a",
      std::string("a\0", 2),
      "ab",
      "prefix/",
      "prefix/0123456789abcdef",
      "prefix/0123456789abcdeg",
      "prefix/0123456789abcdef-and-more",
      "prefix/0123456789abcdef-and-mord",
      "prefix/\x7F",
      "prefix/\xC3\xA9",
      "prefix/\xE0\xA0\x80",
      "prefix/\xED\x9F\xBF",      // U+D7FF
      "prefix/\xEE\x80\x80",      // U+E000
      "prefix/\xEF\xBF\xBD",      // U+FFFD
      "prefix/\xEF\xBF\xBF",      // U+FFFF
      "prefix/\xF0\x90\x80\x80",  // U+10000
      "prefix/\xF0\x9F\x98\x80",  // U+1F600
      "prefix/\xF4\x8F\xBF\xBF",  // U+10FFFF
      "prefix/\xF0\x90\x80\x80"
      "x",
      "prefix/\xEE\x80\x80"
      "x",
      "Z",
      "\xEE\x80\x80",
      "\xF0\x90\x80\x80",
  };
  return strings;
}

// A random sequence of frames with repeated keys and deletions (also of
// keys never written).
std::vector<KeyedFrame> randomFrames(std::mt19937& random, std::size_t count, bool integers, bool strings,
                                     bool onlyPrefixed = false) {
  std::vector<KeyedFrame> frames;
  // With onlyPrefixed every string key begins with "prefix/", so the keys
  // are sorted on the bytes after it.
  std::vector<std::string> corners;
  for (const std::string& text : cornerStrings()) {
    if (!onlyPrefixed || text.starts_with("prefix/")) corners.push_back(text);
  }
  for (std::size_t i = 0; i < count; ++i) {
    Key key;
    const bool useString = strings && (!integers || random() % 2 == 0);
    if (!useString) {
      key = Key(static_cast<std::int64_t>(random() % 300) * (random() % 3 == 0 ? 14000000 : 1));
    } else if (random() % 3 == 0) {
      key = Key(corners[random() % corners.size()]);
    } else {
      key = Key("prefix/" + std::to_string(random() % 400));
    }
    if (random() % 5 == 0) {
      frames.push_back(KeyedFrame::deletion(key));
    } else {
      frames.push_back(KeyedFrame::make(key, Value(static_cast<std::int64_t>(i))));
    }
  }
  return frames;
}

// Both stores hold the very same frames in the same order, with the same
// counters, and find each of them by key.
void expectSameStores(const Keystore& expected, const Keystore& actual) {
  std::vector<std::pair<Key, Frame*>> expectedEntries;
  std::vector<std::pair<Key, Frame*>> actualEntries;
  for (const auto& entry : expected.entries()) expectedEntries.emplace_back(entry.key(), entry.value().get());
  for (const auto& entry : actual.entries()) actualEntries.emplace_back(entry.key(), entry.value().get());
  ASSERT_EQ(actualEntries, expectedEntries);
  EXPECT_EQ(actual.length(), expected.length());
  EXPECT_EQ(actual.deletedEntries(), expected.deletedEntries());
  EXPECT_EQ(actual.autoIncrementKey(), expected.autoIncrementKey());
  for (const auto& [key, frame] : expectedEntries) {
    ASSERT_EQ(actual.get(key).get(), frame) << key.toString();
  }
}

// The same comparison for stores that parsed the same bytes each: equal
// keys and frames (by offset and value) instead of the same records.
void expectEqualStores(const Keystore& expected, const Keystore& actual) {
  std::vector<std::tuple<Key, std::int64_t, Value>> expectedEntries;
  std::vector<std::tuple<Key, std::int64_t, Value>> actualEntries;
  for (const auto& entry : expected.entries()) {
    expectedEntries.emplace_back(entry.key(), entry.value()->offset, entry.value()->value());
  }
  for (const auto& entry : actual.entries()) {
    actualEntries.emplace_back(entry.key(), entry.value()->offset, entry.value()->value());
  }
  EXPECT_EQ(actualEntries, expectedEntries);
  EXPECT_EQ(actual.deletedEntries(), expected.deletedEntries());
  EXPECT_EQ(actual.autoIncrementKey(), expected.autoIncrementKey());
}

class LoadFramesTest : public ::testing::Test {
 protected:
  ChangeNotifier incrementalNotifier;
  ChangeNotifier bulkNotifier;
  Keystore incremental{incrementalNotifier, defaultKeyComparator};
  Keystore bulk{bulkNotifier, defaultKeyComparator};
  std::vector<BoxEvent> events;
  ChangeNotifier::Subscription subscription =
      bulkNotifier.subscribe([this](const BoxEvent& e) { events.push_back(e); });
  RunLoop loop;
};

TEST_F(LoadFramesTest, MatchesInsertingFrameByFrame) {
  struct Case {
    const char* name;
    bool integers;
    bool strings;
    std::size_t count;
    bool onlyPrefixed = false;
    // The frames in key order (repeats of a key in file order), as a
    // compacted file holds them; with `outOfPlace` the last frame then
    // moves to the front.
    bool inKeyOrder = false;
    bool outOfPlace = false;
  };
  const Case cases[] = {
      {"integers", true, false, 3000},
      {"strings", false, true, 3000},
      {"strings with a common prefix", false, true, 3000, true},
      {"both", true, true, 3000},
      {"few", true, true, 7},
      {"many", true, true, 40000},
      {"in key order", true, true, 3000, false, true},
      {"in key order but one", true, true, 3000, false, true, true},
      {"strings in key order but one", false, true, 3000, true, true, true},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      ChangeNotifier notifierA;
      ChangeNotifier notifierB;
      Keystore a(notifierA, defaultKeyComparator);
      Keystore b(notifierB, defaultKeyComparator);
      std::mt19937 random(seed);
      std::vector<KeyedFrame> frames = randomFrames(random, c.count, c.integers, c.strings, c.onlyPrefixed);
      if (c.inKeyOrder) {
        std::stable_sort(frames.begin(), frames.end(), [](const KeyedFrame& x, const KeyedFrame& y) {
          return defaultKeyComparator(x.key, y.key) < 0;
        });
      }
      if (c.outOfPlace) std::rotate(frames.begin(), frames.end() - 1, frames.end());
      for (const KeyedFrame& frame : frames) a.insert(frame, false);
      b.loadFrames(frames);
      expectSameStores(a, b);
    }
  }
}

TEST_F(LoadFramesTest, CountsLikeTheLoadOfTheExampleFile) {
  // Key 1, key 2, key 1 again, deletion of key 2; then a deletion of an
  // absent key, which is not a dead frame, and a deleted higher key, which
  // does not raise the highest key.
  const std::vector<KeyedFrame> frames = {KeyedFrame::make(1, Value("first")),
                                          KeyedFrame::make(2, Value("two")),
                                          KeyedFrame::make(1, Value("second")),
                                          KeyedFrame::deletion(2),
                                          KeyedFrame::deletion(5),
                                          KeyedFrame::deletion(9)};
  bulk.loadFrames(frames);
  ASSERT_EQ(bulk.length(), 1);
  EXPECT_EQ(bulk.get(1), frames[2].frame);
  EXPECT_EQ(bulk.deletedEntries(), 2);
  EXPECT_EQ(bulk.autoIncrementKey(), 2);
}

TEST_F(LoadFramesTest, AStoreWithEntriesTakesTheFramesOneByOne) {
  std::mt19937 random(11);
  const std::vector<KeyedFrame> first = randomFrames(random, 500, true, true);
  const std::vector<KeyedFrame> second = randomFrames(random, 500, true, true);
  for (const KeyedFrame& frame : first) {
    incremental.insert(frame, false);
    bulk.insert(frame, false);
  }
  for (const KeyedFrame& frame : second) incremental.insert(frame, false);
  bulk.loadFrames(second);
  expectSameStores(incremental, bulk);
  // Loading raises no events.
  loop.runUntilIdle();
  EXPECT_TRUE(events.empty());
}

// --- Parsing a file into a key store ---------------------------------------

TEST_F(LoadFramesTest, ParsingGivesTheSameResultAndStoreAsFrameByFrame) {
  std::mt19937 random(21);
  const ByteVector good = encodeFrames(randomFrames(random, 2000, true, true));
  ByteVector cut = good;
  cut.resize(good.size() - 3);
  ByteVector flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  struct Case {
    const char* name;
    const ByteVector* bytes;
  };
  const Case cases[] = {{"good", &good}, {"cut tail", &cut}, {"damaged middle", &flipped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeNotifier notifierA;
    ChangeNotifier notifierB;
    Keystore a(notifierA, defaultKeyComparator);
    Keystore b(notifierB, defaultKeyComparator);
    const std::int64_t expected = FrameHelper::framesFromBytes(*c.bytes, a, defaultRegistry());
    const std::int64_t actual = FrameIoHelper::loadFrames(*c.bytes, b, defaultRegistry());
    EXPECT_EQ(actual, expected);
    if (c.bytes == &good) {
      EXPECT_EQ(actual, -1);
    } else {
      EXPECT_NE(actual, -1);
    }
    EXPECT_EQ(b.length(), a.length());
    expectEqualStores(a, b);
  }
}

TEST_F(LoadFramesTest, ADefectiveFrameRaisesAfterTheFramesBeforeItAreLoaded) {
  // Two writes of key 3 and one of "x", then a checksum-valid frame with key
  // type byte 2, then a good frame that must not be loaded.
  const ByteVector bytes = testing::concat(
      {encodeFrames({KeyedFrame::make(3, Value("a")), KeyedFrame::make("x", Value(1)),
                     KeyedFrame::make(3, Value("b"))}),
       rawFrame(testing::hexBytes("02 00 00 00 00")), encodeFrames({KeyedFrame::make(4, Value("c"))})});
  EXPECT_THROW(FrameHelper::framesFromBytes(bytes, incremental, defaultRegistry()), TeskError);
  EXPECT_THROW(FrameIoHelper::loadFrames(bytes, bulk, defaultRegistry()), TeskError);
  EXPECT_EQ(bulk.length(), 2);
  EXPECT_EQ(bulk.get(3)->value(), Value("b"));
  EXPECT_EQ(bulk.get(4), nullptr);
  EXPECT_EQ(bulk.deletedEntries(), 1);
  EXPECT_EQ(bulk.autoIncrementKey(), 3);
  EXPECT_EQ(bulk.deletedEntries(), incremental.deletedEntries());
  EXPECT_EQ(bulk.autoIncrementKey(), incremental.autoIncrementKey());
}

TEST_F(LoadFramesTest, ParsingMatchesFrameByFrameForEveryKindOfKey) {
  // Keys read from the bytes sort and tie exactly as decoded keys do.
  struct Case {
    const char* name;
    bool integers;
    bool strings;
    bool onlyPrefixed;
  };
  const Case cases[] = {{"integers", true, false, false},
                        {"strings", false, true, false},
                        {"strings with a common prefix", false, true, true},
                        {"both", true, true, false}};
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      std::mt19937 random(seed);
      const ByteVector bytes =
          encodeFrames(randomFrames(random, 3000, c.integers, c.strings, c.onlyPrefixed));
      ChangeNotifier notifierA;
      ChangeNotifier notifierB;
      Keystore a(notifierA, defaultKeyComparator);
      Keystore b(notifierB, defaultKeyComparator);
      EXPECT_EQ(FrameHelper::framesFromBytes(bytes, a, defaultRegistry()), -1);
      EXPECT_EQ(FrameIoHelper::loadFrames(bytes, b, defaultRegistry()), -1);
      EXPECT_EQ(b.length(), a.length());
      expectEqualStores(a, b);
    }
  }
}

TEST_F(LoadFramesTest, ADefectAnywhereLeavesWhatFrameByFrameLeaves) {
  // Good frames with overwrites and deletions around a frame whose checksum
  // holds but whose content does not decode; the defect is placed among
  // the first frames, so that the frames of its keys that follow it would
  // make the frames before it dead.
  std::mt19937 random(41);
  const ByteVector before = encodeFrames(randomFrames(random, 300, true, true));
  const ByteVector after = encodeFrames(randomFrames(random, 300, true, true));
  const struct {
    const char* name;
    ByteVector frame;
  } defects[] = {
      {"unknown value type", rawFrame(testing::hexBytes("00 03 00 00 00 63"))},
      {"unknown key kind", rawFrame(testing::hexBytes("02 00 00 00 00"))},
      {"malformed UTF-8 key", rawFrame(testing::hexBytes("01 02 C3 28 00"))},
      {"string key longer than the frame", rawFrame(testing::hexBytes("01 09 61 62"))},
      {"value longer than the frame", rawFrame(testing::hexBytes("00 03 00 00 00 04 09 00 00 00 61"))},
  };
  for (const auto& defect : defects) {
    SCOPED_TRACE(defect.name);
    const ByteVector bytes = testing::concat({before, defect.frame, after});
    ChangeNotifier notifierA;
    ChangeNotifier notifierB;
    Keystore a(notifierA, defaultKeyComparator);
    Keystore b(notifierB, defaultKeyComparator);
    std::string expected;
    std::string actual;
    try {
      FrameHelper::framesFromBytes(bytes, a, defaultRegistry());
    } catch (const std::exception& e) { expected = e.what(); }
    try {
      FrameIoHelper::loadFrames(bytes, b, defaultRegistry());
    } catch (const std::exception& e) { actual = e.what(); }
    EXPECT_NE(expected, "");
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(b.length(), a.length());
    expectEqualStores(a, b);
  }
}

TEST(LoadFramesFromFile, ARealBoxFileLoadsAsFrameByFrame) {
  // Integer and string keys written in random order with overwrites and
  // deletions, then a torn last frame, in a file on disk.
  testing::TempDir dir;
  const std::string path = dir.path() + "/load.tesk";
  std::mt19937 random(31);
  ByteVector bytes = encodeFrames(randomFrames(random, 20000, true, true));
  bytes.resize(bytes.size() - 5);
  {
    std::ofstream out(testing::nativePath(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  RunLoop loop;
  auto fileSystem = makePlatformFileSystem(loop);
  ChangeNotifier notifierA;
  ChangeNotifier notifierB;
  Keystore a(notifierA, defaultKeyComparator);
  Keystore b(notifierB, defaultKeyComparator);
  FrameIoHelper helper;
  const ByteBuffer read = loop.run(helper.readFile(*fileSystem, path));
  const std::int64_t expected = FrameHelper::framesFromBytes(read.span(), a, defaultRegistry());
  const std::int64_t actual = loop.run(helper.framesFromFile(*fileSystem, path, b, defaultRegistry()));
  EXPECT_EQ(actual, expected);
  EXPECT_GT(actual, 0);
  expectEqualStores(a, b);
}

}  // namespace
}  // namespace tesk
