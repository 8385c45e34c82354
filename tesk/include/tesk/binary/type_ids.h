#pragma once

// The type byte that starts every encoded value and says how its payload
// is laid out. These numbers are written into every box file: a value's id
// never changes, and an id is never given to another kind.

#include <cstdint>

namespace tesk::type_id {

// The built-in kinds.
inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kInt = 1;
inline constexpr std::uint8_t kDouble = 2;
inline constexpr std::uint8_t kBool = 3;
inline constexpr std::uint8_t kString = 4;
inline constexpr std::uint8_t kBytes = 5;
inline constexpr std::uint8_t kIntList = 6;
inline constexpr std::uint8_t kDoubleList = 7;
inline constexpr std::uint8_t kBoolList = 8;
inline constexpr std::uint8_t kStringList = 9;
inline constexpr std::uint8_t kList = 10;
inline constexpr std::uint8_t kMap = 11;
inline constexpr std::uint8_t kTeskList = 12;
inline constexpr std::uint8_t kLastBuiltIn = kTeskList;

// Ids from here on belong to type adapters; a type id is one byte.
inline constexpr int kFirstAdapter = 13;
inline constexpr int kLastAdapter = 255;

// The built-in adapters' ids.
inline constexpr std::uint8_t kDateTimeWithoutTZ = 16;
inline constexpr std::uint8_t kBigInt = 17;
inline constexpr std::uint8_t kDateTime = 18;

}  // namespace tesk::type_id
