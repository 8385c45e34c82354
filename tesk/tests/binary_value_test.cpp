// The value format: type bytes, payloads, limits and errors of the value
// writer and reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "binary/format_limits.h"
#include "binary/frame.h"
#include "binary/tesk_list_codec.h"
#include "binary_test_util.h"
#include "tesk/tesk_error.h"

namespace tesk {
namespace {

using testing::ByteVector;
using testing::concat;
using testing::decode;
using testing::encode;
using testing::hexBytes;
using testing::hexText;

// Runs the action and folds its outcome into one string, so a single comparison checks both the
// exception's class and its text. The prefix names the first handler that matches. An action that
// throws nothing yields "no error", which fails the comparison visibly, and an exception of
// another type passes through to the test framework.
template <typename F>
std::string errorMessage(F&& action) {
  try {
    action();
  } catch (const TeskError& e) { return "TeskError: " + e.message(); } catch (const std::out_of_range& e) {
    return std::string("out_of_range: ") + e.what();
  } catch (const FormatError& e) { return std::string("FormatError: ") + e.what(); }
  return "no error";
}

// Lowest byte first, the order of the format's counts: 5000 is 0x1388 and gives 88 13 00 00.
ByteVector uint32Bytes(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 24)};
}

// The eight payload bytes alone, without a type byte, so a test can place them after 01, 02 or a
// list header. The begin and end iterators come from two calls of toBytes, so both calls must
// refer to the same storage.
ByteVector doubleBytes(double d) {
  BinaryWriterImpl writer(testing::defaultRegistry());
  writer.writeDouble(d);
  return ByteVector(writer.toBytes().begin(), writer.toBytes().end());
}

// Wraps the integer 1 in `depth` lists: 0 gives the bare integer, 2 gives [[1]]. Only the lists
// count as levels, which lets the nesting test pass the limit itself as the depth.
Value nestedLists(int depth) {
  Value value(1);
  for (int i = 0; i < depth; ++i) value = Value::list({value});
  return value;
}

TEST(ValueEncoding, EncodingsAreExact) {
  ValueMap kToNull;
  kToNull.set("k", Value());
  struct Case {
    const char* name;
    Value value;
    const char* hex;
  };
  // Counts take four bytes, lowest first, and a string's count is in bytes: "é" is one character
  // but has count 2. Elements of typed lists carry no type byte, while those of generic lists and
  // maps do. That is why "a" takes 01 00 00 00 61 in a list of strings but needs a leading 04 in a
  // generic list.
  const Case cases[] = {
      {"null", Value(), "00"},
      {"integer -1", Value(-1), "01 00 00 00 00 00 00 F0 BF"},
      {"double 0.5", Value(0.5), "02 00 00 00 00 00 00 E0 3F"},
      {"true", Value(true), "03 01"},
      {"false", Value(false), "03 00"},
      {"empty string", Value(""), "04 00 00 00 00"},
      {"string \"é\"", Value("é"), "04 02 00 00 00 C3 A9"},
      {"byte array", Value(Bytes{{1, 255}}), "05 02 00 00 00 01 FF"},
      {"list of integers", Value(IntList{{1}}), "06 01 00 00 00 00 00 00 00 00 00 F0 3F"},
      {"list of doubles", Value(DoubleList{{0.5}}), "07 01 00 00 00 00 00 00 00 00 00 E0 3F"},
      {"list of booleans", Value(BoolList{{true, false}}), "08 02 00 00 00 01 00"},
      {"list of strings", Value(StringList{{"a"}}), "09 01 00 00 00 01 00 00 00 61"},
      {"generic list of a string", Value::list({"a"}), "0A 01 00 00 00 04 01 00 00 00 61"},
      {"generic list of a null", Value::list({Value()}), "0A 01 00 00 00 00"},
      {"map from k to null", Value(kToNull), "0B 01 00 00 00 04 01 00 00 00 6B 00"},
      {"nested lists", Value::list({Value::list({true})}), "0A 01 00 00 00 0A 01 00 00 00 03 01"},
      {"empty list of integers", Value(IntList{}), "06 00 00 00 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexText(encode(c.value)), c.hex) << c.name;
    // Each reads back as the kind it was written as.
    EXPECT_EQ(decode(hexBytes(c.hex)), c.value) << c.name;
  }
}

TEST(ValueEncoding, MixedValuesRoundTrip) {
  ValueMap map;
  map.set(1, "one");
  map.set("list", Value::list({Value(), 2.5, StringList{{"x", ""}}, Bytes{}}));
  // A list serves as a map key here, so keys must survive the trip as full values, not just as
  // strings or numbers.
  map.set(Value::list({1, 2}), BoolList{{true}});
  map.set(DateTime{123000, true}, BigInt::parse("-99999999999999999999"));
  const Value value = Value::list({map, IntList{{-5, 0, 1LL << 53}}, DoubleList{{-0.0, 1e308}},
                                   Value(std::numeric_limits<double>::infinity())});
  EXPECT_EQ(decode(encode(value)), value);
  // Doubles keep every bit, NaN included.
  const Value nan(std::numeric_limits<double>::quiet_NaN());
  // NaN compares unequal to itself, so the test asks isnan instead of comparing the numbers.
  EXPECT_TRUE(std::isnan(decode(encode(nan)).as<double>()));
  // -0.0 == 0.0 holds, so a numeric comparison would not notice a lost sign; signbit does.
  EXPECT_TRUE(std::signbit(decode(encode(Value(-0.0))).as<double>()));
}

// Byte arrays are shared, not copied: a copy refers to the same bytes, and
// the bytes stay alive as long as any copy does, whatever held them first.
TEST(ValueEncoding, ByteArraysAreSharedAndOutliveTheirSource) {
  Value copy;
  {
    ByteVector file = hexBytes("05 03 00 00 00 0A 0B 0C");
    const Value decoded = decode(file);
    file.assign(file.size(), 0xEE);  // the decoded bytes are not the file's
    copy = decoded;
    // Comparing the addresses is what proves sharing; comparing the contents would also pass for a
    // separate copy.
    EXPECT_EQ(copy.as<Bytes>().data(), decoded.as<Bytes>().data());
  }
  // Moves the value on through a frame, then drops the frame pointer and the first copy. The
  // source vector and the decoded value ended with the block above, so `read` must keep the bytes
  // alive by itself.
  FramePtr frame = Frame::make(copy);
  const Value read = frame->value();
  frame.reset();
  copy = Value();
  const Bytes& bytes = read.as<Bytes>();
  EXPECT_EQ(bytes.items.toVector(), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  // Equal by content, whether or not the bytes are shared.
  EXPECT_EQ(read, Value(Bytes{{0x0A, 0x0B, 0x0C}}));
  EXPECT_NE(read, Value(Bytes{{0x0A, 0x0B}}));
  EXPECT_NE(read, Value(Bytes{{0x0A, 0x0B, 0x0D}}));
  // A default-made byte array and one built from an empty vector must count as equal, however each
  // represents having no bytes.
  EXPECT_EQ(Value(Bytes{}), Value(Bytes{std::vector<std::uint8_t>{}}));
  // Equal values need equal hashes even when their bytes lie in different storage, or hashed
  // lookups would miss them.
  EXPECT_EQ(read.hash(), Value(Bytes{{0x0A, 0x0B, 0x0C}}).hash());
}

TEST(ValueEncoding, IntegersAreStoredAsDoubles) {
  const std::int64_t twoTo53 = 1LL << 53;
  EXPECT_EQ(decode(encode(Value(twoTo53))), Value(twoTo53));
  // Above 2^53 a double cannot hold every integer. 9007199254740993 lies halfway between two
  // doubles and rounds to the even one, 9007199254740992, so this trip loses the last unit without
  // an error.
  EXPECT_EQ(decode(encode(Value(twoTo53 + 1))), Value(twoTo53));
  EXPECT_EQ(decode(encode(Value(IntList{{twoTo53 + 1, -twoTo53 - 1}}))), Value(IntList{{twoTo53, -twoTo53}}));
  // A stored double is truncated toward zero.
  EXPECT_EQ(decode(concat({{0x01}, doubleBytes(2.9)})), Value(2));
  EXPECT_EQ(decode(concat({{0x01}, doubleBytes(-2.9)})), Value(-2));
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // The minimum is exactly -2^63, a power of two, so its double is exact and the lower bound of
  // the range is inclusive.
  EXPECT_EQ(decode(encode(Value(min))), Value(min));
  // The largest integer whose double stays below 2^63.
  const std::int64_t highest = std::numeric_limits<std::int64_t>::max() - 512;
  // Doubles just below 2^63 are 1024 apart. The value 2^63 - 513 is 511 away from 2^63 - 1024 and
  // 513 away from 2^63, so it rounds down and remains in range.
  EXPECT_EQ(decode(encode(Value(highest))), Value(std::int64_t{0x7FFFFFFFFFFFFC00}));
}

TEST(ValueEncoding, StoredNumbersWithoutAnIntegerPartAreErrors) {
  // The finite cases probe both edges: 2^63 is the first double past the maximum, and the
  // nextafter result is the first one below -2^63. Truncation cannot bring any of these into the
  // 64-bit range, so the reader must refuse before converting.
  const double cases[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          0x1p63,
                          1e19,
                          std::nextafter(-0x1p63, -1e300)};
  for (double stored : cases) {
    EXPECT_THROW(decode(concat({{0x01}, doubleBytes(stored)})), TeskError) << stored;
    EXPECT_THROW(decode(concat({{0x06}, uint32Bytes(1), doubleBytes(stored)})), TeskError) << stored;
    // As a double it is fine.
    EXPECT_NO_THROW(decode(concat({{0x02}, doubleBytes(stored)})));
  }
  EXPECT_EQ(errorMessage([] {
              decode(concat({{0x01}, doubleBytes(0x1p63)}));
            }),
            "TeskError: Cannot read an integer: the stored number 9223372036854775808.0 lies "
            "outside the 64-bit integer range.");
}

TEST(ValueEncoding, IntegersThatRoundTo2To63AreNotWritten) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // max - 511 is 2^63 - 512, exactly halfway between the two nearest doubles, and the tie goes to
  // 2^63. It is the smallest integer refused, one above the highest one accepted in the test of
  // integers stored as doubles.
  for (std::int64_t value : {max, max - 511}) {
    EXPECT_EQ(errorMessage([&] { encode(Value(value)); }),
              "TeskError: Cannot write the integer " + std::to_string(value) +
                  ": integers are stored as doubles, and it rounds to 2^63.");
    // The unwritable integer comes second, so the check must cover each element and not just the
    // first.
    EXPECT_THROW(encode(Value(IntList{{1, value}})), TeskError);
  }
}

// The writer emits only 00 and 01, so a value read from 03 FF would be written back as 03 01.
// Reading and rewriting need not reproduce the input bytes.
TEST(ValueEncoding, BooleansAreTrueForAnyNonzeroByte) {
  EXPECT_EQ(decode(hexBytes("03 02")), Value(true));
  EXPECT_EQ(decode(hexBytes("03 FF")), Value(true));
  EXPECT_EQ(decode(hexBytes("08 03 00 00 00 00 02 80")), Value(BoolList{{false, true, true}}));
}

TEST(ValueEncoding, ALaterEqualMapKeyReplacesTheValueInPlace) {
  ValueMap expected;
  expected.set("k", 2);
  // The stored count is 2 because it counts pairs as written; the decoded map has a single entry,
  // holding the second value.
  EXPECT_EQ(decode(hexBytes("0B 02 00 00 00 04 01 00 00 00 6B 01 00 00 00 00 00 00 F0 3F"
                            " 04 01 00 00 00 6B 01 00 00 00 00 00 00 00 40")),
            Value(expected));

  // A large map, built through a hash index: same rule.
  BinaryWriterImpl writer(testing::defaultRegistry());
  writer.writeByte(11);
  // 40 distinct keys plus one repeat of key 3, all counted in the header.
  writer.writeUint32(41);
  for (int i = 0; i < 40; ++i) {
    writer.write(Value(i));
    writer.write(Value(std::string("v").append(std::to_string(i))));
  }
  writer.write(Value(3));
  writer.write(Value("last"));
  const Value map = decode(ByteVector(writer.toBytes().begin(), writer.toBytes().end()));
  const auto& entries = map.as<ValueMap>().entries();
  ASSERT_EQ(entries.size(), 40u);
  // Checking by index pins the order as well. If the repeated key were removed and appended, index
  // 3 would hold key 4 and the test would fail.
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(entries[i].first, Value(i));
    EXPECT_EQ(entries[i].second, Value(i == 3 ? "last" : std::string("v").append(std::to_string(i))));
  }
}

TEST(ValueEncoding, ShortReadsRaiseAndKeepThePosition) {
  const ByteVector three = {1, 2, 3};
  struct Case {
    const char* name;
    void (*read)(BinaryReaderImpl&);
  };
  // Each read needs more than the three bytes present: four for the count and the string, eight
  // for the double and the integer, which is stored as a double.
  const Case cases[] = {
      {"readUint32", [](BinaryReaderImpl& r) { r.readUint32(); }},
      {"readDouble", [](BinaryReaderImpl& r) { r.readDouble(); }},
      {"readInt", [](BinaryReaderImpl& r) { r.readInt(); }},
      {"readString(4)", [](BinaryReaderImpl& r) { r.readString(4); }},
  };
  for (const auto& c : cases) {
    BinaryReaderImpl reader(three, testing::defaultRegistry());
    EXPECT_EQ(errorMessage([&] { c.read(reader); }), "out_of_range: Not enough bytes available.") << c.name;
    // A read must check the available length before it advances. One that consumed bytes on the
    // way to failing would leave a position above 0.
    EXPECT_EQ(reader.position(), 0u) << c.name;
  }
  // The same rule at the very end of the data: after all three bytes are consumed, a failed
  // one-byte read must leave the position at 3.
  BinaryReaderImpl reader(three, testing::defaultRegistry());
  reader.readString(3);
  EXPECT_THROW(reader.readByte(), std::out_of_range);
  EXPECT_EQ(reader.position(), 3u);
}

TEST(ValueEncoding, CountsBeyondTheDataAreNotEnoughBytes) {
  // Each count promises more than follows; the fixed-width lists fail
  // before reading any element, and nothing reserves room for the count.
  const ByteVector huge = uint32Bytes(0xFFFFFFFF);
  // Some cases hold valid elements before the data runs out: 0A reads two nulls, 0B one
  // null-to-null pair, 09 one empty string. The 0C case has an empty box name and one whole
  // integer key. Each must still end in the ordinary short-data error.
  const ByteVector cases[] = {
      concat({{0x04}, huge, {0x61}}),
      concat({{0x05}, huge, {0x61}}),
      concat({{0x06}, uint32Bytes(2), doubleBytes(1.0)}),
      concat({{0x06}, huge}),
      concat({{0x07}, huge, doubleBytes(1.0)}),
      concat({{0x08}, huge, {0x01}}),
      concat({{0x09}, huge, uint32Bytes(0)}),
      concat({{0x0A}, huge, {0x00, 0x00}}),
      concat({{0x0B}, huge, {0x00, 0x00}}),
      concat({{0x0C}, huge, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}),
  };
  for (const auto& bytes : cases) {
    EXPECT_EQ(errorMessage([&] { decode(bytes); }), "out_of_range: Not enough bytes available.")
        << hexText(bytes);
  }
}

TEST(ValueEncoding, MalformedUtf8IsAFormatError) {
  struct Case {
    const char* name;
    const char* hex;
  };
  const Case bad[] = {
      {"lone continuation byte", "80"},
      {"overlong two-byte NUL", "C0 80"},
      {"overlong C1", "C1 BF"},
      {"overlong three-byte", "E0 80 80"},
      {"overlong four-byte", "F0 80 80 80"},
      {"high surrogate", "ED A0 80"},
      {"low surrogate", "ED BF BF"},
      {"above U+10FFFF", "F4 90 80 80"},
      {"F5 lead byte", "F5 80 80 80"},
      {"FF", "FF"},
      {"truncated two-byte", "C3"},
      {"truncated three-byte", "E2 82"},
      {"truncated four-byte", "F0 9F 98"},
      {"bad continuation", "E2 28 A1"},
      {"ASCII then bad", "61 62 63 64 65 66 67 68 69 C3 28"},
  };
  for (const auto& c : bad) {
    const ByteVector text = hexBytes(c.hex);
    const auto length = static_cast<std::uint32_t>(text.size());
    // The length matches the text exactly, so the reader has all the bytes it was promised. Even a
    // truncated sequence must therefore fail on its content, as a FormatError, and not as
    // out_of_range.
    EXPECT_THROW(decode(concat({{0x04}, uint32Bytes(length), text})), FormatError) << c.name;
    EXPECT_THROW(decode(concat({{0x09}, uint32Bytes(1), uint32Bytes(length), text})), FormatError) << c.name;
  }
  // The accepted neighbours of the rejected ranges: U+D7FF and U+E000 enclose the surrogates, and
  // U+10FFFF is the last code point. NUL is valid as the single byte 00, though its two-byte form
  // is refused above.
  const Case good[] = {
      {"two-byte", "C2 80"},  {"U+D7FF", "ED 9F BF"},       {"U+E000", "EE 80 80"},
      {"U+FFFF", "EF BF BF"}, {"four-byte", "F0 9F 98 80"}, {"U+10FFFF", "F4 8F BF BF"},
      {"NUL", "00"},
  };
  for (const auto& c : good) {
    const ByteVector text = hexBytes(c.hex);
    const Value value = decode(concat({{0x04}, uint32Bytes(static_cast<std::uint32_t>(text.size())), text}));
    EXPECT_EQ(value.as<std::string>(), std::string(text.begin(), text.end())) << c.name;
  }
}

TEST(ValueEncoding, TextThatIsNotUtf8IsNotWritten) {
  // C3 opens a two-byte sequence, but "(" is no continuation byte. Such a string can be held in a
  // Value; only writing it fails.
  const std::string broken = "ab\xC3(";
  ValueMap mapWithBrokenKey;
  mapWithBrokenKey.set(broken, 1);
  // The broken text appears as a plain string, a string-list element, a generic-list element and a
  // map key, so every one of these write paths must validate. The last case is an encoded
  // surrogate.
  const Value cases[] = {Value(broken), Value(StringList{{"ok", broken}}), Value::list({Value(broken)}),
                         Value(mapWithBrokenKey), Value(std::string("\xED\xA0\x80"))};
  for (const auto& value : cases) {
    EXPECT_EQ(errorMessage([&] { encode(value); }),
              "TeskError: Cannot write a string that is not well-formed UTF-8.");
  }
}

TEST(ValueEncoding, UnknownTypeIdsAreErrors) {
  // Type bytes 0 to 12 have layouts of their own in these tests, so 13 is the first without one.
  for (int id : {13, 14, 15, 19, 100, 255}) {
    EXPECT_EQ(errorMessage([&] { decode({static_cast<std::uint8_t>(id)}); }),
              "TeskError: Cannot read, unknown typeId: " + std::to_string(id) +
                  ". Did you forget to register an adapter?");
  }
}

// A value type for which no adapter is registered. Equality is by identity, and the constant hash
// still satisfies the rule that equal objects hash alike. The name it returns is the one the
// writer's error must quote.
class Opaque : public CustomValue {
 public:
  std::string typeName() const override { return "Opaque"; }
  bool equals(const CustomValue& other) const override { return this == &other; }
  std::size_t hash() const override { return 1; }
};

TEST(ValueEncoding, ValuesWithoutAnAdapterAreNotWritten) {
  const Value opaque(CustomValuePtr(std::make_shared<Opaque>()));
  EXPECT_EQ(errorMessage([&] { encode(opaque); }),
            "TeskError: Cannot write, unknown type: Opaque. Did you forget to register an adapter?");
  EXPECT_THROW(encode(Value::list({1, opaque})), TeskError);
}

TEST(ValueEncoding, NestingIsBoundedOnBothSides) {
  // The limit is inclusive: 256 lists around an integer pass in both directions, and 257 fail.
  const Value deepest = nestedLists(kMaxNestingDepth);
  EXPECT_EQ(decode(encode(deepest)), deepest);
  EXPECT_EQ(errorMessage([&] { encode(nestedLists(kMaxNestingDepth + 1)); }),
            "TeskError: Cannot write a value nested deeper than 256 levels.");

  // Damaged data nested far deeper must fail cleanly, not exhaust the stack.
  for (int depth : {kMaxNestingDepth + 1, 100000}) {
    ByteVector bytes;
    for (int i = 0; i < depth; ++i) {
      const ByteVector level = concat({{0x0A}, uint32Bytes(1)});
      bytes.insert(bytes.end(), level.begin(), level.end());
    }
    bytes.push_back(0x00);
    EXPECT_EQ(errorMessage([&] { decode(bytes); }),
              "TeskError: Cannot read a value nested deeper than 256 levels.")
        << depth;
  }
}

TEST(ValueWriter, GrowsToThePowerOfTwoAtLeastTwiceWhatIsNeeded) {
  BinaryWriterImpl writer(testing::defaultRegistry());
  EXPECT_EQ(writer.capacity(), 4096u);
  for (int i = 0; i < 10; ++i) writer.writeByte(i);
  // Ten bytes, a four-byte count and 5000 elements need 5014 bytes. Twice that is 10028, and the
  // next power of two is 16384. The indexed checks below also show that growing kept the bytes
  // written earlier.
  writer.writeByteList(std::vector<std::uint8_t>(5000, 7));
  EXPECT_EQ(writer.capacity(), 16384u);
  EXPECT_EQ(writer.toBytes().size(), 5014u);
  EXPECT_EQ(writer.toBytes()[9], 9);
  EXPECT_EQ(writer.toBytes()[10], 0x88);  // 5000 = 0x1388
  EXPECT_EQ(writer.toBytes()[5013], 7);

  struct Case {
    const char* name;
    std::size_t initial;
    void (*write)(BinaryWriterImpl&);
    std::size_t written;
    std::size_t capacity;
  };
  // Room is ensured per count and per single value, and once for all the
  // elements of a fixed-width list.
  const Case cases[] = {
      {"byte into nothing", 0, [](BinaryWriterImpl& w) { w.writeByte(1); }, 1, 2},
      {"exact fit", 8, [](BinaryWriterImpl& w) { w.writeDouble(1); }, 8, 8},
      {"type byte, then a double", 1, [](BinaryWriterImpl& w) { w.write(Value(1)); }, 9, 32},
      {"count, then all elements", 16,
       [](BinaryWriterImpl& w) {
         w.writeDoubleList(std::vector<double>{1, 2});
       },
       20, 64},
  };
  for (const auto& c : cases) {
    BinaryWriterImpl small(testing::defaultRegistry(), c.initial);
    c.write(small);
    EXPECT_EQ(small.toBytes().size(), c.written) << c.name;
    EXPECT_EQ(small.capacity(), c.capacity) << c.name;
  }
}

// Object lists, through a stand-in for the object-list class: it is only
// ever handled by pointer here.
struct StandInList {
  std::string boxName;
  std::vector<Key> keys;
};

class ObjectListEncoding : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = installTeskListCodec(TeskListCodec{
        [](std::string boxName, std::vector<Key> keys) -> TeskListPtr {
          auto standIn = std::make_shared<StandInList>(StandInList{std::move(boxName), std::move(keys)});
          // The aliasing constructor shares ownership with `standIn` but exposes the other pointer
          // type. The last release therefore destroys a StandInList, never a TeskListImpl. The
          // pointer must be cast back before anything is read through it.
          return TeskListPtr(standIn, reinterpret_cast<TeskListImpl*>(standIn.get()));
        },
        [](const TeskListImpl& list) {
          const auto& standIn = reinterpret_cast<const StandInList&>(list);
          return TeskListContent{standIn.boxName, standIn.keys};
        }});
  }
  void TearDown() override { installTeskListCodec(previous_); }

  // Works only for lists made by this fixture's codec, since the cast assumes a StandInList behind
  // the pointer. The reference is valid only while that list is alive.
  static const StandInList& content(const Value& value) {
    return *reinterpret_cast<const StandInList*>(value.as<TeskListPtr>().get());
  }
  static Value list(std::string boxName, std::vector<Key> keys) {
    return Value(makeTeskList(std::move(boxName), std::move(keys)));
  }

 private:
  TeskListCodec previous_;
};

TEST_F(ObjectListEncoding, ByteLayout) {
  // In order: type byte 0C, key count 2, name length 3 and "box", then the keys. Key type 00 is
  // followed by a four-byte integer, here 5; key type 01 by a one-byte length and the text, here
  // "ab". The count precedes the name, as the empty list below also shows.
  const char* hex = "0C 02 00 00 00 03 62 6F 78 00 05 00 00 00 01 02 61 62";
  const Value decoded = decode(hexBytes(hex));
  EXPECT_EQ(content(decoded).boxName, "box");
  EXPECT_EQ(content(decoded).keys, (std::vector<Key>{5, "ab"}));
  EXPECT_EQ(hexText(encode(decoded)), hex);
  EXPECT_EQ(hexText(encode(list("Box", {}))), "0C 00 00 00 00 03 42 6F 78");
}

TEST_F(ObjectListEncoding, BoxNamesAreOneBytePerCharacter) {
  // E9 is U+00E9.
  const Value decoded = decode(hexBytes("0C 00 00 00 00 02 E9 FF"));
  // In memory the name is UTF-8, so the two stored bytes E9 and FF become four. The writer has to
  // turn them back into one byte per character.
  EXPECT_EQ(content(decoded).boxName, "\xC3\xA9\xC3\xBF");
  EXPECT_EQ(hexText(encode(decoded)), "0C 00 00 00 00 02 E9 FF");

  EXPECT_EQ(encode(list(std::string(255, 'n'), {})).size(), 1u + 4u + 1u + 255u);
  // The name length is stored in a single byte, so 255 is the longest that fits.
  EXPECT_EQ(errorMessage([&] { encode(list(std::string(256, 'n'), {})); }),
            "TeskError: Cannot write an object list: its box name has 256 characters, at most 255 "
            "fit.");
  // C4 80 is U+0100, the first character that no longer fits in one byte.
  EXPECT_EQ(errorMessage([&] { encode(list("b\xC4\x80x", {})); }),
            "TeskError: Cannot write an object list: the box name \"b\xC4\x80x\" has a character "
            "above U+00FF.");
  EXPECT_THROW(encode(list("\xE2\x82\xAC", {})), TeskError);
  // The whole expression is under test, so the error may come from making the key or from writing
  // it.
  EXPECT_THROW(encode(list("ok", {Key(-1)})), TeskError);
}

TEST_F(ObjectListEncoding, KeyTypeBytesOtherThan0Or1AreErrors) {
  // The count is 1 and the name is empty, so 02 stands where the key's type byte belongs.
  EXPECT_EQ(errorMessage([] { decode(hexBytes("0C 01 00 00 00 00 02 00")); }),
            "TeskError: Unsupported key type. Frame might be corrupted.");
}

TEST(ObjectListWithoutSupport, ReadsThePayloadThenFails) {
  // Installs an empty codec and keeps the previous one for the last line. EXPECT checks do not
  // leave the test on failure, so that restoring call is still reached.
  const TeskListCodec previous = installTeskListCodec({});
  // A whole payload: the clear error of the missing support.
  EXPECT_EQ(errorMessage([] { decode(hexBytes("0C 01 00 00 00 01 62 00 05 00 00 00")); }),
            "TeskError: Cannot read an object list: object lists are not supported.");
  // A cut payload fails as any cut value does.
  EXPECT_EQ(errorMessage([] { decode(hexBytes("0C 01 00 00 00 01 62 00 05 00")); }),
            "out_of_range: Not enough bytes available.");
  installTeskListCodec(previous);
}

}  // namespace
}  // namespace tesk
