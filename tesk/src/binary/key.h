#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tesk {

// A box key: an integer or a UTF-8 string. What the file format can hold
// (0..4294967295, at most 255 UTF-8 bytes) is checked by the writers, not
// here.
class Key {
 public:
  Key() : value_(std::int64_t{0}) {}
  Key(std::int64_t value) : value_(value) {}              // NOLINT(google-explicit-constructor)
  Key(int value) : value_(std::int64_t{value}) {}         // NOLINT(google-explicit-constructor)
  Key(std::uint32_t value) : value_(std::int64_t{value}) {}  // NOLINT(google-explicit-constructor)
  Key(std::string value) : value_(std::move(value)) {}    // NOLINT(google-explicit-constructor)
  Key(std::string_view value) : value_(std::string(value)) {}  // NOLINT(google-explicit-constructor)
  Key(const char* value) : value_(std::string(value)) {}  // NOLINT(google-explicit-constructor)

  bool isInt() const noexcept { return value_.index() == 0; }
  bool isString() const noexcept { return value_.index() == 1; }
  std::int64_t asInt() const { return std::get<0>(value_); }
  const std::string& asString() const { return std::get<1>(value_); }
  // As asInt() and asString(), for a key already known to be of that kind:
  // no check, so they can sit in a tight loop.
  std::int64_t intUnchecked() const noexcept { return *std::get_if<0>(&value_); }
  const std::string& stringUnchecked() const noexcept { return *std::get_if<1>(&value_); }

  friend bool operator==(const Key& a, const Key& b) = default;

  std::size_t hash() const noexcept {
    return isInt() ? std::hash<std::int64_t>{}(std::get<0>(value_))
                   : std::hash<std::string>{}(std::get<1>(value_)) ^ 0x9e3779b97f4a7c15ULL;
  }

  // Decimal digits for an integer key, the text itself for a string key.
  std::string toString() const { return isInt() ? std::to_string(asInt()) : asString(); }

 private:
  std::variant<std::int64_t, std::string> value_;
};

struct KeyHash {
  std::size_t operator()(const Key& key) const noexcept { return key.hash(); }
};

}  // namespace tesk

template <>
struct std::hash<tesk::Key> {
  std::size_t operator()(const tesk::Key& key) const noexcept { return key.hash(); }
};
