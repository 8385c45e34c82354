/*
 * Runs IndexableSkipList through the same edits as a std::map under the same key order and
 * compares the two. After edits and some reads, the list's own structural check must return an
 * empty string, and length, height and stored values must fit the model. Random choices and node
 * levels come from fixed seeds where a test depends on them, so a failing run can be repeated. The
 * later tests turn to reads in ascending key order, where the list remembers the node found last
 * and a change in between must not leave that memory stale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "box/key_comparator.h"
#include "tesk/binary/key.h"
#include "util/indexable_skip_list.h"

namespace tesk {
namespace {

using List = IndexableSkipList<Key, int>;

// Turns the three-way comparator into the less-than that std::map and the standard algorithms
// need. Sharing one order is what lets the list and the model be compared element by element.
struct KeyLess {
  bool operator()(const Key& a, const Key& b) const { return defaultKeyComparator(a, b) < 0; }
};
using Model = std::map<Key, int, KeyLess>;

std::vector<int> valuesOf(const List& list) {
  std::vector<int> values;
  for (int value : list.values()) values.push_back(value);
  return values;
}

std::vector<int> valuesOf(const Model& model) {
  std::vector<int> values;
  for (const auto& [key, value] : model) values.push_back(value);
  return values;
}

// Levels of every node, in key order: the list's shape.
std::vector<int> shapeOf(const List& list, const Model& model) {
  // Every key of the model must be in the list as well, since the levels are looked up key by key.
  std::vector<int> shape;
  for (const auto& [key, value] : model) shape.push_back(list.TEST_levelsOf(key));
  return shape;
}

// The height after removing a node with `removedLevels` levels: one lower
// exactly when that node reached the highest level in use and no other node
// does, and never below 1. Any other empty levels stay.
int expectedHeightAfterRemoval(const List& list, const Model& remaining, int heightBefore,
                               int removedLevels) {
  // Call this after the removal, with the key already erased from `remaining`. Say the height was
  // 5 and a 5-level node went: if another 5-level node is left the answer is 5, otherwise 4, even
  // when no node has 4 levels. A removed 3-level node leaves it at 5.
  if (removedLevels != heightBefore || heightBefore == 1) return heightBefore;
  for (const auto& [key, value] : remaining) {
    if (list.TEST_levelsOf(key) == heightBefore) return heightBefore;
  }
  return heightBefore - 1;
}

// Picks a number from 0 to pool - 1 and makes it an integer key or a string such as "k17" with
// equal odds, so a pool of 150 allows 300 distinct keys.
Key randomKey(std::mt19937& random, int pool) {
  const int n = static_cast<int>(random() % static_cast<unsigned>(pool));
  if (random() % 2 == 0) return Key(n);
  return Key(std::string("k").append(std::to_string(n)));
}

TEST(IndexableSkipList, MatchesAnOrderedMapUnderRandomEditsWithEveryInvariant) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(static_cast<unsigned>(seed));
    List list(defaultKeyComparator, seed);
    Model model;
    int nextValue = 0;
    for (int step = 0; step < 4000; ++step) {
      // Grow for a while, then shrink, so heights both rise and fall.
      const int phase = (step / 1000) % 2;
      // Steps 0 to 999 and 2000 to 2999 insert about 70 times in 100, the other two stretches
      // about 30 times.
      const bool doInsert = random() % 100 < (phase == 0 ? 70u : 30u);
      const Key key = randomKey(random, 150);
      const int heightBefore = list.height();
      const std::int64_t lengthBefore = list.length();
      if (doInsert) {
        // No value is used twice, so the old value that insert or remove returns shows exactly
        // which insertion it came from.
        const int value = nextValue++;
        const auto previous = list.insert(key, value);
        const auto found = model.find(key);
        if (found != model.end()) {
          ASSERT_TRUE(previous.has_value());
          ASSERT_EQ(*previous, found->second);
          ASSERT_EQ(list.length(), lengthBefore);
          // Replacing a value must not touch the structure; only a new key may add to the length
          // or height.
          ASSERT_EQ(list.height(), heightBefore);
          found->second = value;
        } else {
          ASSERT_FALSE(previous.has_value());
          // However many levels a new node draws, it raises the list by at most one.
          ASSERT_LE(list.height() - heightBefore, 1);
          ASSERT_GE(list.height(), heightBefore);
          model.emplace(key, value);
        }
      } else {
        // Has to be asked before the removal, while the node is there. For an absent key the
        // answer is not used.
        const int removedLevels = list.TEST_levelsOf(key);
        const auto removed = list.remove(key);
        const auto found = model.find(key);
        if (found != model.end()) {
          ASSERT_TRUE(removed.has_value());
          ASSERT_EQ(*removed, found->second);
          // Erased before the height check, which looks up every key of the model in the list.
          model.erase(found);
          ASSERT_EQ(list.height(), expectedHeightAfterRemoval(list, model, heightBefore, removedLevels));
        } else {
          ASSERT_FALSE(removed.has_value());
          ASSERT_EQ(list.height(), heightBefore);
        }
      }
      ASSERT_EQ(list.TEST_checkInvariants(), "") << "after step " << step;
      ASSERT_EQ(list.length(), static_cast<std::int64_t>(model.size()));
      ASSERT_LE(list.height(), List::maxHeight);
      ASSERT_EQ(valuesOf(list), valuesOf(model));
      // The probing pool is wider than the editing pool of 150, so numbers 150 to 159 are certain
      // misses.
      const Key probe = randomKey(random, 160);
      const int* got = list.get(probe);
      const auto expected = model.find(probe);
      ASSERT_EQ(got != nullptr, expected != model.end());
      if (got != nullptr) { ASSERT_EQ(*got, expected->second); }
    }
  }
}

TEST(IndexableSkipList, KeepsInvariantsWhenTheTopLevelIsInUse) {
  // Reaching all twelve levels takes a few thousand entries; the top level
  // is then searched through the list's index of top-level nodes.
  std::mt19937 random(99);
  List list(defaultKeyComparator, 99);
  Model model;
  std::vector<int> keys(30000);
  for (int i = 0; i < 30000; ++i) keys[static_cast<std::size_t>(i)] = i;
  std::shuffle(keys.begin(), keys.end(), random);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    list.insert(Key(keys[i]), keys[i]);
    model.emplace(Key(keys[i]), keys[i]);
    // True after 1000, 2000 and so on up to 30000 entries.
    if (i % 1000 == 999) { ASSERT_EQ(list.TEST_checkInvariants(), "") << "after " << i + 1 << " inserts"; }
  }
  // Without this the removals below might never touch the top level that the test is about.
  ASSERT_EQ(list.height(), List::maxHeight);
  // One below the range, its first two keys, one inside, the last key and one past the end.
  for (int probe : {-1, 0, 1, 12345, 29999, 30000}) {
    const int* got = list.get(Key(probe));
    ASSERT_EQ(got != nullptr, probe >= 0 && probe < 30000) << probe;
    if (got != nullptr) { EXPECT_EQ(*got, probe); }
  }
  // A new shuffle makes the order of removal independent of the order of insertion.
  std::shuffle(keys.begin(), keys.end(), random);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int heightBefore = list.height();
    const int removedLevels = list.TEST_levelsOf(Key(keys[i]));
    ASSERT_EQ(list.remove(Key(keys[i])), keys[i]);
    model.erase(Key(keys[i]));
    // Only a node as tall as the list can lower it, so other removals must leave the height alone
    // and need no walk over the model.
    if (removedLevels == heightBefore) {
      ASSERT_EQ(list.height(), expectedHeightAfterRemoval(list, model, heightBefore, removedLevels));
    } else {
      ASSERT_EQ(list.height(), heightBefore);
    }
    if (i % 1000 == 999) {
      ASSERT_EQ(list.TEST_checkInvariants(), "") << "after " << i + 1 << " removals";
      ASSERT_EQ(valuesOf(list), valuesOf(model));
    }
  }
  EXPECT_EQ(list.length(), 0);
  EXPECT_TRUE(valuesOf(list).empty());
  // Not necessarily 1: a removal lowers the height by one level at most, so empty levels can
  // remain in the emptied list.
  EXPECT_GE(list.height(), 1);
  EXPECT_EQ(list.TEST_checkInvariants(), "");
  // Still usable after it has been emptied.
  list.insert(Key(5), 5);
  EXPECT_EQ(valuesOf(list), std::vector<int>{5});
  EXPECT_EQ(list.TEST_checkInvariants(), "");
}

TEST(IndexableSkipList, ReplacingAValueChangesNoStructureAndDrawsNoLevel) {
  // Two lists with the same seed get the same levels only if the
  // replacement in the first one consumed no random draw.
  List replaced(defaultKeyComparator, 42);
  List plain(defaultKeyComparator, 42);
  Model model;
  replaced.insert(Key(0), 0);
  plain.insert(Key(0), 0);
  model.emplace(Key(0), 0);
  const int height = replaced.height();
  // Returns the value replaced, 0. If this call drew a level, the first list would be one draw
  // ahead of the second for the 199 insertions that follow, and their shapes would part.
  EXPECT_EQ(replaced.insert(Key(0), 100), 0);
  EXPECT_EQ(replaced.height(), height);
  EXPECT_EQ(replaced.length(), 1);
  for (int i = 1; i < 200; ++i) {
    replaced.insert(Key(i), i);
    plain.insert(Key(i), i);
    model.emplace(Key(i), i);
  }
  EXPECT_EQ(shapeOf(replaced, model), shapeOf(plain, model));
  EXPECT_EQ(*replaced.get(Key(0)), 100);

  // Replacing every value of a populated list leaves every width as is.
  const std::vector<int> shape = shapeOf(plain, model);
  std::vector<std::int64_t> widths;
  // Collects the widths key by key and, within a key, from level 0 upward, so the two vectors can
  // be compared position by position.
  for (const auto& [key, value] : model) {
    const auto* node = plain.TEST_getNode(key);
    for (int level = 0; level < plain.TEST_levelsOf(key); ++level) widths.push_back(node->width(level));
  }
  // Each insertion returns the old value i. The model's values go stale here, but from now on only
  // its keys are used.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(plain.insert(Key(i), -i), i);
  EXPECT_EQ(shapeOf(plain, model), shape);
  std::vector<std::int64_t> widthsAfter;
  for (const auto& [key, value] : model) {
    const auto* node = plain.TEST_getNode(key);
    for (int level = 0; level < plain.TEST_levelsOf(key); ++level) widthsAfter.push_back(node->width(level));
  }
  EXPECT_EQ(widthsAfter, widths);
  EXPECT_EQ(plain.TEST_checkInvariants(), "");
}

TEST(IndexableSkipList, RemovingAnAbsentKeyChangesNothing) {
  List list(defaultKeyComparator);
  EXPECT_FALSE(list.remove(Key(1)).has_value());
  EXPECT_EQ(list.length(), 0);
  EXPECT_EQ(list.height(), 1);

  Model model;
  for (int i = 0; i < 100; i += 2) {
    list.insert(Key(i), i);
    model.emplace(Key(i), i);
  }
  const std::vector<int> shape = shapeOf(list, model);
  const int height = list.height();
  // The absent integers fall between two keys, before the first and after the last. The string "0"
  // looks like the integer key 0, which is present and must survive.
  for (const Key& absent : {Key(1), Key(-5), Key(1000), Key("0"), Key("")}) {
    EXPECT_FALSE(list.remove(absent).has_value());
  }
  EXPECT_EQ(list.length(), 50);
  EXPECT_EQ(list.height(), height);
  EXPECT_EQ(shapeOf(list, model), shape);
  EXPECT_EQ(list.TEST_checkInvariants(), "");
}

TEST(IndexableSkipList, SortsIntegersBeforeStringsWhateverTheInsertionOrder) {
  std::vector<Key> keys = {3, "a", 1, "B", 2};
  // next_permutation visits every order only when it starts from the sorted one, and both must use
  // the same comparison. Five distinct keys give 120 insertion orders.
  std::sort(keys.begin(), keys.end(), KeyLess());
  do {
    List list(defaultKeyComparator);
    for (const Key& key : keys) {
      // The value is the integer itself or the string's first character, so the expected sequence
      // can be read as the key order. 'B' comes before 'a' because its character code is lower.
      list.insert(key, key.isInt() ? static_cast<int>(key.asInt()) : key.asString()[0]);
    }
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2, 3, 'B', 'a'}));
    EXPECT_EQ(list.TEST_checkInvariants(), "");
  } while (std::next_permutation(keys.begin(), keys.end(), KeyLess()));
}

TEST(IndexableSkipList, IntegerAndStringKeysNeverCollide) {
  List list(defaultKeyComparator);
  EXPECT_FALSE(list.insert(Key(1), 10).has_value());
  EXPECT_FALSE(list.insert(Key("1"), 20).has_value());
  EXPECT_EQ(list.length(), 2);
  EXPECT_EQ(*list.get(Key(1)), 10);
  EXPECT_EQ(*list.get(Key("1")), 20);
  // Removing the integer 1 must leave the string "1" in place.
  EXPECT_EQ(list.remove(Key(1)), 10);
  EXPECT_EQ(*list.get(Key("1")), 20);
}

TEST(IndexableSkipList, ValuesAreReadWhenWalkedNotWhenTaken) {
  List list(defaultKeyComparator);
  list.insert(Key(2), 2);
  // Taken while the list holds only 2. The walk below yields 1 and 3, so this is a view on the
  // list and not a copy of its values.
  const auto values = list.values();
  list.insert(Key(1), 1);
  list.insert(Key(3), 3);
  list.remove(Key(2));
  std::vector<int> walked(values.begin(), values.end());
  EXPECT_EQ(walked, (std::vector<int>{1, 3}));
}

// The list as the key store has it, with the comparator's body in view.
using StoreList = IndexableSkipList<Key, int, DefaultKeyOrder>;

// Every key from `low` to `high` in ascending order, present or not,
// against the model: what a reader of the whole list in key order asks.
void expectAscendingReadsMatch(const StoreList& list, const Model& model, int low, int high) {
  for (int k = low; k <= high; ++k) {
    const int* got = list.get(Key(k));
    const auto expected = model.find(Key(k));
    ASSERT_EQ(got != nullptr, expected != model.end()) << "key " << k;
    if (got != nullptr) { ASSERT_EQ(*got, expected->second) << "key " << k; }
    // Checked after every read too, because a successful lookup updates the node the list
    // remembers.
    ASSERT_EQ(list.TEST_checkInvariants(), "") << "after reading key " << k;
  }
}

// A lookup of the key after the last one found is answered from that
// node. Each change here comes right after a read of key 6 (of the even
// keys 0 to 18), so the node remembered is 6's, and the reads after the
// change must see the change, never a node that it removed.
TEST(IndexableSkipList, AscendingReadsStayRightAfterEveryKindOfChange) {
  struct Change {
    const char* name;
    // Makes the same edit to the list and the model. The lambdas below capture nothing, so they
    // convert to plain function pointers.
    void (*apply)(StoreList& list, Model& model);
  };
  const Change changes[] = {
      {"remove the key read last",
       [](StoreList& list, Model& model) {
         list.remove(Key(6));
         model.erase(Key(6));
       }},
      {"remove the key after it",
       [](StoreList& list, Model& model) {
         // The remembered node stays but its successor changes: a read of 8 must now miss and 10
         // must still be found.
         list.remove(Key(8));
         model.erase(Key(8));
       }},
      {"replace the value of the key read last",
       [](StoreList& list, Model& model) {
         list.insert(Key(6), 600);
         model[Key(6)] = 600;
       }},
      {"replace the value of the key after it",
       [](StoreList& list, Model& model) {
         list.insert(Key(8), 800);
         model[Key(8)] = 800;
       }},
      {"insert between it and the next",
       [](StoreList& list, Model& model) {
         // Key 7 now stands between the remembered node and 8, so the read that follows 6 has to
         // find the newcomer.
         list.insert(Key(7), 700);
         model[Key(7)] = 700;
       }},
      {"insert before it",
       [](StoreList& list, Model& model) {
         list.insert(Key(5), 500);
         model[Key(5)] = 500;
       }},
      {"clear",
       [](StoreList& list, Model& model) {
         list.clear();
         model.clear();
       }},
      {"clear and load other keys",
       [](StoreList& list, Model& model) {
         list.clear();
         model.clear();
         // Loads keys 1, 4, 7, 10 and 13 with values 1000 to 1004. The first function gives the
         // key for an index, the second writes the value in place. Key 6 is no longer there.
         list.appendSorted(
             5, [](std::size_t i) { return Key(static_cast<int>(3 * i + 1)); },
             [](std::size_t i, int& value) { value = static_cast<int>(1000 + i); });
         for (int i = 0; i < 5; ++i) model[Key(3 * i + 1)] = 1000 + i;
       }},
      {"append behind the last key",
       [](StoreList& list, Model& model) {
         // Appends keys 19 and 20, both above the last key 18, so the ascending order holds.
         list.appendAscending(2, [](std::size_t i) {
           return std::pair{Key(static_cast<int>(19 + i)), 1900};
         });
         model[Key(19)] = 1900;
         model[Key(20)] = 1900;
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Built anew with the same seed for each change, so all changes start from the same structure.
    StoreList list(defaultKeyComparator, 7);
    Model model;
    for (int k = 0; k <= 18; k += 2) {
      list.insert(Key(k), k);
      model[Key(k)] = k;
    }
    // Ends on key 6, which makes its node the remembered one when the change is applied.
    expectAscendingReadsMatch(list, model, 0, 6);
    change.apply(list, model);
    // Starts at 6 itself, so the first reads after the change are those that could be answered
    // from the remembered node. The pass after it starts over from below the first key.
    expectAscendingReadsMatch(list, model, 6, 22);
    expectAscendingReadsMatch(list, model, -1, 22);
  }
}

// Reads mostly in ascending order, some of absent keys and some repeated,
// with every kind of change in between, the node read last often among
// those removed.
TEST(IndexableSkipList, InterleavedReadsAndChangesMatchAnOrderedMap) {
  for (std::uint64_t seed : {11u, 12u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(static_cast<unsigned>(seed));
    StoreList list(defaultKeyComparator, seed);
    Model model;
    constexpr int kPool = 80;
    int cursor = 0;
    int lastRead = -1;
    for (int step = 0; step < 20000; ++step) {
      // Of 100 steps about 60 read onward, 10 read a random key, 15 insert, 13 remove, 1 clears
      // and 1 appends.
      const unsigned roll = random() % 100;
      if (roll < 60) {
        // The next key, present or not; now and then the same one again.
        if (random() % 8 != 0) cursor = (cursor + 1) % kPool;
        // In seven of eight cases the cursor has moved on by one, wrapping from 79 to 0; otherwise
        // the same key is read again.
        const Key key(cursor);
        const int* got = list.get(key);
        const auto expected = model.find(key);
        ASSERT_EQ(got != nullptr, expected != model.end()) << "step " << step;
        if (got != nullptr) {
          ASSERT_EQ(*got, expected->second) << "step " << step;
          lastRead = cursor;
        }
      } else if (roll < 70) {
        const Key key(static_cast<int>(random() % kPool));
        const int* got = list.get(key);
        ASSERT_EQ(got != nullptr, model.contains(key)) << "step " << step;
      } else if (roll < 85) {
        const Key key(static_cast<int>(random() % kPool));
        list.insert(key, step);
        model[key] = step;
      } else if (roll < 98) {
        // Once a key has been found, half of the removals aim at the one the cursor found last. It
        // may be gone already, and then both sides must report that nothing was removed.
        const Key key(random() % 2 == 0 && lastRead >= 0 ? lastRead : static_cast<int>(random() % kPool));
        ASSERT_EQ(list.remove(key).has_value(), model.erase(key) == 1);
      } else if (roll < 99) {
        list.clear();
        model.clear();
      } else {
        // The first key behind the last one, or 0 for an empty model. If 79 is present this gives
        // 80 and nothing is appended, which keeps all keys within the range the cursor visits.
        const int from = model.empty() ? 0 : model.rbegin()->first.asInt() + 1;
        if (from < kPool) {
          list.appendAscending(1, [&](std::size_t) { return std::pair{Key(from), step}; });
          model[Key(from)] = step;
        }
      }
      ASSERT_EQ(list.TEST_checkInvariants(), "") << "after step " << step;
    }
  }
}

}  // namespace
}  // namespace tesk
