#pragma once

// Helpers shared by the fuzz targets.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "binary/byte_order.h"
#include "crypto/crc32.h"
#include "object/tesk_list_impl.h"
#include "tesk/binary/value.h"
#include "tesk/tesk_error.h"

namespace tesk::fuzz {

// Stops the run with a message: the fuzzer records the input as a finding.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

// Runs `body`; the errors that damaged input is documented to raise are
// answered with false, anything else escapes and ends the run as a finding.
template <typename Body>
bool decodes(Body&& body) {
  try {
    body();
    return true;
  } catch (const TeskError&) {
  } catch (const FormatError&) {
  } catch (const std::out_of_range&) {}
  return false;
}

// A copy of `bytes` in which every frame that the length fields delimit
// carries its correct checksum, so that mutated input gets past the
// checksum test and reaches the decoders.
inline std::vector<std::uint8_t> withRepairedChecksums(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> repaired(bytes.begin(), bytes.end());
  std::size_t start = 0;
  while (repaired.size() - start >= 8) {
    const std::uint32_t length = byte_order::load32(repaired.data() + start);
    if (length < 8 || length > repaired.size() - start) break;
    byte_order::store32(repaired.data() + start + length - 4,
                        Crc32::compute(repaired.data(), start, length - 4));
    start += length;
  }
  return repaired;
}

// Equality of values read at different times: object lists are new objects
// each time and compare by box name and keys.
inline bool sameValue(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::List: {
      const auto& x = a.as<List>().items;
      const auto& y = b.as<List>().items;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!sameValue(x[i], y[i])) return false;
      }
      return true;
    }
    case ValueKind::Map: {
      const auto& x = a.as<ValueMap>().entries();
      const auto& y = b.as<ValueMap>().entries();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!sameValue(x[i].first, y[i].first) || !sameValue(x[i].second, y[i].second)) { return false; }
      }
      return true;
    }
    case ValueKind::TeskList: {
      const auto& x = *a.as<TeskListPtr>();
      const auto& y = *b.as<TeskListPtr>();
      return x.boxName() == y.boxName() && x.keys() == y.keys();
    }
    default:
      return a == b;
  }
}

}  // namespace tesk::fuzz
