// The payloads of the built-in adapters, through the value writer and
// reader with the engine's registry.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "binary_test_util.h"
#include "tesk/tesk_error.h"

namespace tesk {
namespace {

using testing::decode;
using testing::encode;
using testing::hexBytes;
using testing::hexText;

// A payload starts with the type id. A date time follows as its milliseconds in a little-endian
// double, so 1000 microseconds become 1.0, written 00 00 00 00 00 00 F0 3F, and DateTime adds a
// byte that is 01 for UTC. A big integer follows as a length byte and its decimal text: -123 gives
// 04 2D 31 32 33.
TEST(BuiltInAdapters, EncodingsAreExact) {
  struct Case {
    const char* name;
    Value value;
    const char* hex;
  };
  const Case cases[] = {
      {"UTC, 1 ms after the epoch", Value(DateTime{1000, true}), "12 00 00 00 00 00 00 F0 3F 01"},
      {"local, 1 ms after the epoch", Value(DateTime{1000, false}), "12 00 00 00 00 00 00 F0 3F 00"},
      {"1.5 ms is stored as 1 ms", Value(DateTime{1500, true}), "12 00 00 00 00 00 00 F0 3F 01"},
      {"-1.5 ms is stored as -1 ms", Value(DateTime{-1500, true}), "12 00 00 00 00 00 00 F0 BF 01"},
      {"without time zone", Value(DateTimeWithoutTZ{1000}), "10 00 00 00 00 00 00 F0 3F"},
      {"big integer -123", Value(BigInt::parse("-123")), "11 04 2D 31 32 33"},
      {"big integer 0", Value(BigInt(0)), "11 01 30"},
  };
  for (const auto& c : cases) EXPECT_EQ(hexText(encode(c.value)), c.hex) << c.name;
}

TEST(BuiltInAdapters, ValuesReadBackAsWritten) {
  const Value values[] = {
      Value(DateTime{1000, true}),
      Value(DateTime{-86'400'000'000, false}),
      Value(DateTimeWithoutTZ{1'700'000'000'000'000}),
      Value(BigInt::parse("123456789012345678901234567890")),
      Value(BigInt::parse("-1")),
  };
  for (const auto& value : values) EXPECT_EQ(decode(encode(value)), value) << value.toString();
  // A finer instant comes back truncated to the millisecond.
  EXPECT_EQ(decode(encode(Value(DateTime{1500, true}))), Value(DateTime{1000, true}));
  // Truncation goes toward zero on both sides of the epoch: rounding down would give -2000 here.
  EXPECT_EQ(decode(encode(Value(DateTime{-1500, false}))), Value(DateTime{-1000, false}));
}

TEST(BuiltInAdapters, ReadingMillisecondsOutsideTheRangeIsAnOutOfRangeError) {
  // Builds the payload by hand, because the adapters refuse to write such values. `flag` decides
  // whether DateTime's extra byte is there at all, not what it says.
  auto withMilliseconds = [](const char* typeByte, double ms, bool flag) {
    BinaryWriterImpl writer(testing::defaultRegistry());
    writer.writeByte(std::stoi(typeByte, nullptr, 16));
    writer.writeDouble(ms);
    if (flag) writer.writeBool(true);
    auto bytes = writer.toBytes();
    return testing::ByteVector(bytes.begin(), bytes.end());
  };
  for (double ms : {8.64e15, -8.64e15}) {
    EXPECT_EQ(decode(withMilliseconds("12", ms, true)),
              Value(DateTime::fromMilliseconds(static_cast<std::int64_t>(ms), true)));
    EXPECT_EQ(decode(withMilliseconds("10", ms, false)),
              Value(DateTimeWithoutTZ::fromMilliseconds(static_cast<std::int64_t>(ms))));
  }
  // The limit itself is still valid. Doubles are exact for whole numbers up to 2^53, about
  // 9.007e15, so 8.64e15 + 1 really is the next millisecond. 9e18 fits 64 bits as milliseconds but
  // not as microseconds, 1e300 and infinity fit neither, and NaN makes every ordered comparison
  // false.
  for (double ms : {8.64e15 + 1, -8.64e15 - 1, 9e18, 1e300, std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(decode(withMilliseconds("12", ms, true)), std::out_of_range) << ms;
    EXPECT_THROW(decode(withMilliseconds("10", ms, false)), std::out_of_range) << ms;
  }
}

TEST(BuiltInAdapters, DateTimesThatCouldNotBeReadBackAreNotWritten) {
  // One millisecond past the limit, in microseconds; the product, about 8.64e18, still fits a
  // signed 64-bit integer.
  const std::int64_t tooFar = 8'640'000'000'000'001 * 1000;
  EXPECT_THROW(encode(Value(DateTime{tooFar, true})), TeskError);
  EXPECT_THROW(encode(Value(DateTimeWithoutTZ{-tooFar})), TeskError);
}

TEST(BuiltInAdapters, BigIntegerTextIsLimitedTo255Characters) {
  const std::string digits255(255, '9');
  const Value longest(BigInt::parse(digits255));
  const auto bytes = encode(longest);
  EXPECT_EQ(bytes.size(), 2u + 255u);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(decode(bytes), longest);
  // The minus sign counts as a character, so 255 digits with a sign are 256, one more than the
  // length byte can say.
  for (const std::string& text : {std::string(256, '9'), "-" + digits255}) {
    try {
      encode(Value(BigInt::parse(text)));
      ADD_FAILURE() << text.size();
    } catch (const TeskError& e) {
      EXPECT_EQ(e.message(),
                "Cannot write a big integer of 256 characters: its decimal text can "
                "have at most 255.");
    }
  }
}

TEST(BuiltInAdapters, BigIntegerTextThatIsNoIntegerIsAFormatError) {
  // In order: "12a", no text at all, a lone minus sign, and "1" with a space behind it.
  for (const char* hex : {"11 03 31 32 61", "11 00", "11 01 2D", "11 02 31 20"}) {
    EXPECT_THROW(decode(hexBytes(hex)), FormatError) << hex;
  }
  // The length byte promises five characters and two follow, so the reader runs out of bytes
  // before there is a text to judge.
  EXPECT_THROW(decode(hexBytes("11 05 31 32")), std::out_of_range);
}

TEST(BuiltInAdapters, UnassignedTypeIdsHaveNoAdapter) {
  for (int id = 13; id <= 255; ++id) {
    if (id >= 16 && id <= 18) continue;
    try {
      // Eight bytes follow the id, so that the error comes from the id and not from a payload that
      // ends too early.
      decode({static_cast<std::uint8_t>(id), 0, 0, 0, 0, 0, 0, 0, 0});
      ADD_FAILURE() << id;
    } catch (const TeskError& e) {
      EXPECT_EQ(e.message(), "Cannot read, unknown typeId: " + std::to_string(id) +
                                 ". Did you forget to register an adapter?");
    }
  }
}

TEST(BuiltInAdapters, AnAdapterValueWithoutAnAdapterCannotBeWritten) {
  // Without adapters, writing can name the type of the value it holds, but reading knows only the
  // id from the bytes: hex 11 is 17.
  TypeRegistryImpl empty;
  try {
    encode(Value(BigInt(1)), empty);
    ADD_FAILURE();
  } catch (const TeskError& e) {
    EXPECT_EQ(e.message(), "Cannot write, unknown type: BigInt. Did you forget to register an adapter?");
  }
  try {
    decode(hexBytes("11 01 30"), empty);
    ADD_FAILURE();
  } catch (const TeskError& e) {
    EXPECT_EQ(e.message(), "Cannot read, unknown typeId: 17. Did you forget to register an adapter?");
  }
}

}  // namespace
}  // namespace tesk
