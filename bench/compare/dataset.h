#pragma once

// The data every engine is given: keys "key%08d", 100-byte values of random
// bytes (incompressible), and the random orders of the workloads. The same
// seed gives the same data to every engine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compare {

inline constexpr std::size_t kValueSize = 100;
inline constexpr std::size_t kBatchSize = 1000;

struct Dataset {
  explicit Dataset(std::size_t n, std::uint64_t seed = 20240611);

  std::size_t n;
  // Key i is "key" followed by i in eight digits; ascending.
  std::vector<std::string> keys;
  // Value i is bytes [i * kValueSize, (i + 1) * kValueSize).
  std::string values;
  // A permutation of the keys for the puts, another for the gets.
  std::vector<std::uint32_t> putOrder;
  std::vector<std::uint32_t> getOrder;
  // The n overwrites: the key (one of a random tenth of the keys) and the
  // value each one writes.
  std::vector<std::uint32_t> overwriteKeys;
  std::vector<std::uint32_t> overwriteValues;

  std::string_view value(std::size_t i) const {
    return std::string_view(values).substr(i * kValueSize, kValueSize);
  }
  std::size_t keyValueBytes() const { return keys.empty() ? 0 : keys[0].size() + kValueSize; }
};

// The index of a key of the data set, or none for a key it does not have.
std::optional<std::size_t> keyIndex(std::string_view key, std::size_t n);

}  // namespace compare
