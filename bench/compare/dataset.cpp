/*
 * Builds the benchmark's keys, values and access orders from one seed, and turns a key back into
 * its index. A single generator feeds the values first, then the put and get orders, then the
 * overwrites. Adding, removing or moving a draw therefore changes what comes after it for the same
 * seed.
 */
#include "dataset.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>

namespace compare {

Dataset::Dataset(std::size_t count, std::uint64_t seed) : n(count) {
  std::mt19937_64 random(seed);

  keys.reserve(n);
  char text[32];
  for (std::size_t i = 0; i < n; ++i) {
    int length = std::snprintf(text, sizeof text, "key%08zu", i);
    keys.emplace_back(text, static_cast<std::size_t>(length));
  }

  values.resize(n * kValueSize);
  for (std::size_t i = 0; i + 8 <= values.size(); i += 8) {
    std::uint64_t word = random();
    std::memcpy(values.data() + i, &word, 8);
  }

  auto permutation = [&] {
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    return order;
  };
  putOrder = permutation();
  getOrder = permutation();

  std::vector<std::uint32_t> hot = permutation();
  // Keeps at least one key so that hot.size() - 1 cannot wrap: n = 25 keeps 2, n = 5 keeps 1.
  hot.resize(std::max<std::size_t>(1, n / 10));
  std::uniform_int_distribution<std::size_t> pick(0, hot.size() - 1);
  overwriteKeys.resize(n);
  overwriteValues.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    overwriteKeys[i] = hot[pick(random)];
    // Half the set away from i, wrapping at n: with n = 10, i = 7 writes value (7 + 5) % 10 = 2.
    overwriteValues[i] = static_cast<std::uint32_t>((i + n / 2) % n);
  }
}

std::optional<std::size_t> keyIndex(std::string_view key, std::size_t n) {
  // "key" plus eight digits makes 11 characters. The parse must also reach the end, so
  // "key00000042" gives 42 when n > 42 and "key0000004x" gives none.
  if (key.size() != 11 || key.substr(0, 3) != "key") return std::nullopt;
  std::size_t index = 0;
  auto [end, error] = std::from_chars(key.data() + 3, key.data() + key.size(), index);
  if (error != std::errc() || end != key.data() + key.size() || index >= n) return std::nullopt;
  return index;
}

}  // namespace compare
