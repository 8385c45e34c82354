#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "tesk/binary/key.h"
#include "tesk/tesk_error.h"

namespace tesk {

// A count in front of a string, a byte array or a list is 4 bytes wide.
inline constexpr std::uint64_t kMaxCount = 0xFFFFFFFFu;

// Lists and maps nest at most this deep. Decoding and encoding recurse once
// per level, and a damaged file must not be able to exhaust the stack; the
// writer refuses deeper values so that everything written can be read.
inline constexpr int kMaxNestingDepth = 256;

// Counts one level of nesting for as long as it lives; raises TeskError
// past kMaxNestingDepth. `action` is "read" or "write".
class NestingGuard {
 public:
  NestingGuard(int& depth, const char* action) : depth_(depth) {
    if (depth_ >= kMaxNestingDepth) {
      throw TeskError(std::string("Cannot ") + action + " a value nested deeper than " +
                      std::to_string(kMaxNestingDepth) + " levels.");
    }
    ++depth_;
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

// What the key encoding of a frame can hold: a 4-byte unsigned integer, or
// a string of at most 255 UTF-8 bytes (one length byte).
inline constexpr std::int64_t kMaxIntKey = 4294967295;
inline constexpr std::size_t kMaxStringKeyBytes = 255;

// Raises TeskError for a key the box file cannot hold: an integer outside
// 0 to 4294967295, or a string that is longer than 255 UTF-8 bytes or not
// well-formed UTF-8 (it could be written but never read back).
void requireEncodableKey(const Key& key);

}  // namespace tesk
