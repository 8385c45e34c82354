#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tesk/binary/binary_reader.h"
#include "tesk/binary/value.h"
#include "tesk/tesk_error.h"

namespace tesk {

// Date-times span 100,000,000 days on each side of the epoch.
inline constexpr std::int64_t kMaxDateTimeMilliseconds = 8'640'000'000'000'000;

inline bool isDateTimeInRange(std::int64_t milliseconds) {
  return milliseconds >= -kMaxDateTimeMilliseconds && milliseconds <= kMaxDateTimeMilliseconds;
}

// Reads the milliseconds of a date-time payload: an integer, stored as a
// double and truncated toward zero. A count outside the range, however
// large and even when it is no number at all, is an out-of-range error.
inline std::int64_t readDateTimeMilliseconds(BinaryReader& reader) {
  const double stored = reader.readDouble();
  constexpr auto kMax = static_cast<double>(kMaxDateTimeMilliseconds);
  if (!(stored >= -kMax && stored <= kMax)) {
    throw std::out_of_range("Date-time out of range: " + Value(stored).toString() +
                            " milliseconds since the epoch.");
  }
  return static_cast<std::int64_t>(stored);
}

// Writing: a date-time that could not be read back is refused before any
// byte is written.
inline void requireWritableDateTime(std::int64_t milliseconds) {
  if (!isDateTimeInRange(milliseconds)) {
    throw TeskError("Cannot write a date-time " + std::to_string(milliseconds) +
                    " milliseconds from the epoch: date-times lie within 8640000000000000 "
                    "milliseconds of it.");
  }
}

}  // namespace tesk
