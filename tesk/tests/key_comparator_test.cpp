/*
 * Checks Key as a value type and defaultKeyComparator as the order of keys. The order is tested
 * three ways: against a table of chosen pairs, against a reference that compares real UTF-16 text,
 * and for consistency alone on bytes that need not be valid UTF-8. Results pass through sign, so
 * the tests depend on the direction of a comparison and not on its size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "box/key_comparator.h"

namespace tesk {
namespace {

// Reduces a comparison result to -1, 0 or 1: for -7 it gives 0 - 1 = -1.
int sign(int x) { return (x > 0) - (x < 0); }

struct ComparatorCase {
  const char* name;
  Key a;
  Key b;
  int expected;
};

// Keys hold integers in place, strings of up to 15 bytes in place and
// longer ones in an allocation of their own; copies, moves and assignments
// between all of these keep each key's content (the sanitizer build checks
// the memory).
TEST(Key, HoldsIntegersAndStringsOfEveryLengthThroughCopiesAndMoves) {
  // The entries must be pairwise different, because the equality check below expects keys[i] ==
  // keys[j] only for i == j. The strings with a NUL inside pass an explicit length, since a plain
  // literal would end at the NUL.
  const std::vector<Key> keys = {
      Key(0),
      Key(-1),
      Key(std::int64_t{1} << 40),
      Key(""),
      Key("a"),
      Key(std::string(15, 'b')),
      Key(std::string(16, 'b')),
      Key(std::string(255, 'c')),
      Key(std::string("nul\0inside", 10)),
      Key(std::string("long nul\0inside, past fifteen bytes", 36)),
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& key = keys[i];
    const std::string name = key.toString();
    if (key.isString()) { EXPECT_EQ(Key(key.asString()), key) << name; }
    Key copy(key);
    EXPECT_EQ(copy, key) << name;
    EXPECT_EQ(copy.hash(), key.hash()) << name;
    Key moved(std::move(copy));
    EXPECT_EQ(moved, key) << name;
    // Assigns each key over a copy of each key in the list, so a target changes between integer,
    // in-place string and allocated string in both directions. Copy assignment and move assignment
    // are checked separately.
    for (std::size_t j = 0; j < keys.size(); ++j) {
      Key target(keys[j]);
      target = key;
      EXPECT_EQ(target, key) << name << " over " << keys[j].toString();
      Key other(keys[j]);
      Key source(key);
      other = std::move(source);
      EXPECT_EQ(other, key) << name << " moved over " << keys[j].toString();
      EXPECT_EQ(keys[i] == keys[j], i == j) << name << " and " << keys[j].toString();
    }
  }
  EXPECT_NE(Key(1), Key("1"));
  EXPECT_NE(Key(std::string(16, 'b')), Key(std::string(15, 'b')));
  EXPECT_THROW(Key(1).asString(), std::bad_variant_access);
  EXPECT_THROW(Key("1").asInt(), std::bad_variant_access);
}

TEST(DefaultKeyComparator, OrdersIntegersBeforeStringsAndStringsByUtf16Units) {
  const std::vector<ComparatorCase> cases = {
      {"smaller integer first", 1, 2, -1},
      {"equal integers", 7, 7, 0},
      {"largest key integer", std::int64_t{4294967295}, std::int64_t{4294967294}, 1},
      {"integer before empty string", std::int64_t{4294967295}, "", -1},
      {"integer 1 and string 1 differ", 1, "1", -1},
      {"upper case before lower case", "B", "a", -1},
      {"prefix first", "ab", "abc", -1},
      {"equal strings", "abc", "abc", 0},
      {"empty strings", "", "", 0},
      {"two-byte after ASCII", "\u00e9", "z", 1},
      {"difference inside a continuation byte", "\u00e9", "\u00e8", 1},
      // A supplementary character is a surrogate pair (D800..DBFF) in UTF-16
      // and sorts before U+E000..U+FFFF, although its UTF-8 bytes are larger.
      {"supplementary before U+FFFD", "\U0001F600", "\uFFFD", -1},
      {"supplementary before U+E000", "\U00010000", "\uE000", -1},
      {"supplementary after U+D7FF", "\U0001F600", "\uD7FF", 1},
      {"supplementary after U+0800", "\U00010000", "\u0800", 1},
      {"U+E000 after U+D7FF", "\uE000", "\uD7FF", 1},
      {"after a long common prefix", "a common prefix longer than a word \U0001F600",
       "a common prefix longer than a word \uFFFF", -1},
      {"long equal strings", "0123456789abcdefghij", "0123456789abcdefghij", 0},
      {"long prefix", "0123456789abcdefghij", "0123456789abcdefghijk", -1},
  };
  // Each pair is also compared the other way round, where the sign must flip; equal keys give 0
  // both ways.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sign(defaultKeyComparator(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(defaultKeyComparator(c.b, c.a)), -c.expected);
  }
}

// Reference: encode a code-point sequence to UTF-8 and to UTF-16 and compare
// the UTF-16 units.
void appendUtf8(std::string& out, char32_t c) {
  // The thresholds pick one to four bytes. U+00E9 takes two: 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
  // Surrogate code points are not rejected here, so callers must not pass them.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // For U+1F600 the four shifts give F0, 9F, 98 and 80.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // What remains after the subtraction fits in 20 bits, ten for each unit. U+1F600 leaves F600,
    // which gives D800 + 3D = D83D and DC00 + 200 = DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

TEST(DefaultKeyComparator, AgreesWithUtf16OrderOnRandomText) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Ranges chosen to make the UTF-8 and UTF-16 orders disagree often.
  const std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0x61, 0x63},     {0xE9, 0xEA},       {0xD7FE, 0xD7FF},   {0xE000, 0xE001},
      {0xFFFD, 0xFFFF}, {0x10000, 0x10001}, {0x1F600, 0x1F601}, {0x10FFFF, 0x10FFFF}};
  // Appends the same code points to both strings and does not clear them first; the shared prefix
  // below relies on that. A call adds zero to five characters, so empty texts occur too.
  auto randomText = [&](std::string& utf8, std::u16string& utf16) {
    const int length = static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) {
      const auto& [low, high] = ranges[random() % ranges.size()];
      // Both ends of a range are included, hence the + 1; it also keeps the divisor at 1 for the
      // range that holds a single code point.
      const char32_t c = low + static_cast<char32_t>(random() % (high - low + 1));
      appendUtf8(utf8, c);
      appendUtf16(utf16, c);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    std::string a8, b8;
    std::u16string a16, b16;
    randomText(a8, a16);
    // Often share a prefix so that the difference lies inside the text.
    if (random() % 2 == 0) {
      b8 = a8;
      b16 = a16;
    }
    randomText(b8, b16);
    // std::u16string compares unit by unit as unsigned values, which is the order the comparator
    // has to reproduce from UTF-8.
    const int expected = a16 < b16 ? -1 : (a16 == b16 ? 0 : 1);
    ASSERT_EQ(sign(defaultKeyComparator(Key(a8), Key(b8))), expected) << a8 << " / " << b8;
  }
}

TEST(DefaultKeyComparator, StaysATotalOrderOnMalformedBytes) {
  // Keys read from a damaged file need not be valid UTF-8; the index must
  // still see a consistent order.
  std::mt19937 random(7);
  const unsigned char alphabet[] = {0x41, 0x80, 0xBF, 0xC3, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xFF};
  std::vector<Key> keys;
  for (int i = 0; i < 300; ++i) {
    std::string text;
    // Zero to three bytes from a small alphabet make equal keys and shared prefixes likely among
    // the 300.
    const int length = static_cast<int>(random() % 4);
    for (int j = 0; j < length; ++j) text += static_cast<char>(alphabet[random() % sizeof alphabet]);
    keys.emplace_back(text);
  }
  for (const Key& a : keys) {
    for (const Key& b : keys) {
      const int ab = sign(defaultKeyComparator(a, b));
      ASSERT_EQ(ab, -sign(defaultKeyComparator(b, a)));
      // A tie is allowed only for equal keys. If two different damaged keys compared as 0, an
      // index ordered by this function could not tell them apart.
      ASSERT_EQ(ab == 0, a == b);
    }
  }
  std::sort(keys.begin(), keys.end(),
            [](const Key& a, const Key& b) { return defaultKeyComparator(a, b) < 0; });
  // Compares all later keys and not just the neighbour: with a cycle a < b < c < a, the pairs (a,
  // b) and (b, c) would pass and only (a, c) would show the fault.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      ASSERT_LE(defaultKeyComparator(keys[i], keys[j]), 0) << "not transitive at " << i << ", " << j;
    }
  }
}

}  // namespace
}  // namespace tesk
