/*
 * Checks mayRepeatKeys, which takes a count and a function giving the key at an index, and tells
 * whether a key may occur twice. The table covers small lists, a long one, and the sizes on both
 * sides of kKeysComparedInPairs, where the way of checking changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box/key_repeats.h"

namespace tesk {
namespace {

TEST(MayRepeatKeysTest, AnswersTrueWheneverAKeyRepeats) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    bool repeats;
  };
  std::vector<Key> many;
  for (int i = 0; i < 1000; ++i) many.emplace_back("key" + std::to_string(i));
  std::vector<Key> manyWithRepeat = many;
  // "key500" is already at index 500 and now also stands at index 1000.
  manyWithRepeat.emplace_back("key500");
  // The most keys compared pair by pair, and one more.
  std::vector<Key> fewest(many.begin(), many.begin() + kKeysComparedInPairs);
  std::vector<Key> fewestWithRepeat = fewest;
  // Overwriting the last key keeps the length at the limit and puts the repeat as far apart as
  // possible. This needs a limit of at least 2, and the slice of one more needs it below 1000.
  fewestWithRepeat.back() = fewest.front();
  std::vector<Key> oneMore(many.begin(), many.begin() + kKeysComparedInPairs + 1);
  std::vector<Key> oneMoreWithRepeat = oneMore;
  oneMoreWithRepeat.back() = oneMore.front();
  const std::vector<Case> cases = {
      {"none", {}, false},
      {"one", {Key(7)}, false},
      {"distinct integers", {Key(1), Key(2), Key(3)}, false},
      {"integer and its digits", {Key(1), Key("1")}, false},
      {"distinct strings", {Key("a"), Key("b"), Key("")}, false},
      {"repeated integer", {Key(1), Key(2), Key(1)}, true},
      {"repeated string", {Key("a"), Key("b"), Key("a")}, true},
      {"repeated empty string", {Key(""), Key("")}, true},
      {"many distinct", many, false},
      {"many, one repeated far apart", manyWithRepeat, true},
      {"as many as are compared in pairs", fewest, false},
      {"as many as are compared in pairs, first and last equal", fewestWithRepeat, true},
      {"one more than are compared in pairs", oneMore, false},
      {"one more than are compared in pairs, first and last equal", oneMoreWithRepeat, true},
  };
  for (const Case& c : cases) {
    // The explicit return type hands out a reference; without it the lambda would return a copy of
    // the key.
    const bool answer = mayRepeatKeys(c.keys.size(), [&](std::size_t i) -> const Key& { return c.keys[i]; });
    // A hash collision may only ever turn a false into a true.
    if (c.repeats) {
      EXPECT_TRUE(answer) << c.name;
    } else {
      EXPECT_FALSE(answer) << c.name;
    }
  }
}

}  // namespace
}  // namespace tesk
