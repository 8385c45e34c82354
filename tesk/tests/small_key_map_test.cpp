#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "box/key_comparator.h"
#include "box/small_key_map.h"
#include "tesk/binary/key.h"
#include "util/inline_vector.h"

namespace tesk {
namespace {

struct KeyLess {
  bool operator()(const Key& a, const Key& b) const { return defaultKeyComparator(a, b) < 0; }
};
using Model = std::map<Key, int, KeyLess>;

Model contentsOf(const SmallKeyMap<int>& map) {
  Model result;
  for (const auto& [key, value] : map) {
    EXPECT_TRUE(result.emplace(key, value).second) << "key listed twice: " << key.toString();
  }
  return result;
}

// Random additions, updates and removals against std::map, in pools whose
// sizes keep the map below the index bound, around it, and far past it, so
// that it keeps crossing the bound in both directions.
TEST(SmallKeyMapTest, RandomOperationsMatchAnOrderedMap) {
  const std::size_t bound = SmallKeyMap<int>::kIndexedSize;
  for (std::size_t poolSize : {bound - 2, bound + 2, 4 * bound}) {
    SCOPED_TRACE(poolSize);
    std::vector<Key> pool;
    for (std::size_t i = 0; i < poolSize; ++i) {
      // Integer keys and long string keys, whose copies own heap memory.
      if (i % 2 == 0) {
        pool.emplace_back(static_cast<std::int64_t>(i));
      } else {
        pool.emplace_back("a string key long enough to leave the inline buffer " + std::to_string(i));
      }
    }
    std::mt19937 random(static_cast<unsigned>(poolSize));
    SmallKeyMap<int> map;
    Model model;
    for (int step = 0; step < 3000; ++step) {
      const Key& key = pool[random() % pool.size()];
      const int value = step;
      switch (random() % 4) {
        case 0: {
          auto [entry, added] = map.try_emplace(key, value);
          const bool modelAdded = model.emplace(key, value).second;
          ASSERT_EQ(added, modelAdded) << "step " << step;
          ASSERT_EQ(entry->first, key);
          ASSERT_EQ(entry->second, model.at(key));
          break;
        }
        case 1:
          map.insert_or_assign(key, value);
          model.insert_or_assign(key, value);
          break;
        default: {
          // Removals weigh double, so the map also shrinks back below the
          // bound.
          auto entry = map.find(key);
          ASSERT_EQ(entry != map.end(), model.contains(key)) << "step " << step;
          if (entry != map.end()) {
            map.erase(entry);
            model.erase(key);
          }
          break;
        }
      }
      ASSERT_EQ(map.size(), model.size()) << "step " << step;
      for (const Key& probe : pool) {
        auto found = map.find(probe);
        ASSERT_EQ(map.contains(probe), model.contains(probe)) << "step " << step;
        if (found != map.end()) { ASSERT_EQ(found->second, model.at(probe)) << "step " << step; }
      }
    }
    EXPECT_EQ(contentsOf(map), model);
  }
}

// Elements that count themselves, to see that none is lost or destroyed
// twice as a vector moves between its inline room and the heap.
struct Counted {
  static inline int alive = 0;
  explicit Counted(int v) : value(v) { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  Counted(Counted&& other) noexcept : value(other.value) { ++alive; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --alive; }
  friend bool operator==(const Counted& a, const Counted& b) { return a.value == b.value; }
  int value;
};

TEST(InlineVectorTest, KeepsItsElementsAcrossCopiesAndMovesInlineAndSpilled) {
  using Vector = InlineVector<Counted, 2>;
  for (int count : {0, 1, 2, 3, 9}) {
    SCOPED_TRACE(count);
    {
      std::vector<Counted> expected;
      Vector vector;
      for (int i = 0; i < count; ++i) {
        vector.emplace_back(i);
        expected.emplace_back(i);
      }
      EXPECT_EQ(vector, expected);

      Vector copy(vector);
      EXPECT_EQ(copy, expected);
      Vector moved(std::move(copy));
      EXPECT_EQ(moved, expected);
      EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from vector is empty

      Vector assigned;
      assigned.emplace_back(100);
      assigned.emplace_back(101);
      assigned.emplace_back(102);
      assigned = std::move(moved);
      EXPECT_EQ(assigned, expected);
      assigned = vector;
      EXPECT_EQ(assigned, expected);

      if (count > 0) {
        vector.pop_back();
        expected.pop_back();
        EXPECT_EQ(vector, expected);
      }
      // Growing by an element of its own: the element is read before the
      // vector moves to the heap.
      if (!vector.empty()) {
        vector.push_back(vector[0]);
        vector.push_back(vector[0]);
        expected.push_back(expected[0]);
        expected.push_back(expected[0]);
        EXPECT_EQ(vector, expected);
      }
      vector.clear();
      EXPECT_TRUE(vector.empty());
      vector.emplace_back(7);
      EXPECT_EQ(vector.back().value, 7);
    }
    EXPECT_EQ(Counted::alive, 0);
  }
}

}  // namespace
}  // namespace tesk
