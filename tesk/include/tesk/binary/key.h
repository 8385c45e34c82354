#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tesk {

// A box key: an integer or a UTF-8 string. What the file format can hold
// (0..4294967295, at most 255 UTF-8 bytes) is checked by the writers, not
// here.
//
// Every entry of a box holds its key in its index node, so a key takes 16
// bytes: an integer, or a string of up to 15 bytes in place, or a pointer to
// a longer string's own allocation. The last byte tells which.
class Key {
 public:
  Key() noexcept : Key(std::int64_t{0}) {}
  Key(std::int64_t value) noexcept {  // NOLINT(google-explicit-constructor)
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, &value, sizeof value);
    bytes_[kTag] = kIntTag;
  }
  Key(int value) noexcept : Key(std::int64_t{value}) {}            // NOLINT(google-explicit-constructor)
  Key(std::uint32_t value) noexcept : Key(std::int64_t{value}) {}  // NOLINT(google-explicit-constructor)
  Key(std::string_view value) { _setText(value); }                 // NOLINT(google-explicit-constructor)
  Key(const std::string& value) : Key(std::string_view(value)) {}  // NOLINT(google-explicit-constructor)
  Key(const char* value) : Key(std::string_view(value)) {}         // NOLINT(google-explicit-constructor)

  // The key of text whose bytes are followed by at least 16 more readable
  // bytes: a short one is read in two words, without a call.
  static Key fromPaddedText(std::string_view value) {
    if (value.size() > kInlineCapacity || std::endian::native != std::endian::little) return Key(value);
    std::uint64_t words[2];
    std::memcpy(words, value.data(), sizeof words);
    const std::size_t size = value.size();
    if (size < 8) {
      words[0] &= (std::uint64_t{1} << (8 * size)) - 1;
      words[1] = 0;
    } else {
      words[1] &= (std::uint64_t{1} << (8 * (size - 8))) - 1;
    }
    Key key;
    std::memcpy(key.bytes_, words, sizeof words);
    key.bytes_[kTag] = static_cast<unsigned char>(size);
    return key;
  }

  Key(const Key& other) {
    if (other._isLong()) {
      _setText(other.stringUnchecked());
    } else {
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
  }
  Key(Key&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    if (other._isLong()) other.bytes_[kTag] = kIntTag;
  }
  Key& operator=(const Key& other) {
    if (this != &other) Key(other).swap(*this);
    return *this;
  }
  Key& operator=(Key&& other) noexcept {
    Key(std::move(other)).swap(*this);
    return *this;
  }
  ~Key() {
    if (_isLong()) _freeLongText(_longText());
  }
  void swap(Key& other) noexcept {
    unsigned char held[sizeof bytes_];
    std::memcpy(held, bytes_, sizeof bytes_);
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, held, sizeof bytes_);
  }

  bool isInt() const noexcept { return bytes_[kTag] == kIntTag; }
  bool isString() const noexcept { return !isInt(); }
  std::int64_t asInt() const {
    if (!isInt()) throw std::bad_variant_access();
    return intUnchecked();
  }
  std::string_view asString() const {
    if (isInt()) throw std::bad_variant_access();
    return stringUnchecked();
  }
  // As asInt() and asString(), for a key already known to be of that kind:
  // no check, so they can sit in a tight loop.
  std::int64_t intUnchecked() const noexcept {
    std::int64_t value;
    std::memcpy(&value, bytes_, sizeof value);
    return value;
  }
  std::string_view stringUnchecked() const noexcept {
    if (!_isLong()) return {reinterpret_cast<const char*>(bytes_), bytes_[kTag]};
    const LongText* text = _longText();
    return {reinterpret_cast<const char*>(text + 1), text->size};
  }

  friend bool operator==(const Key& a, const Key& b) noexcept {
    if (a.isInt() || b.isInt()) return a.isInt() == b.isInt() && a.intUnchecked() == b.intUnchecked();
    return a.stringUnchecked() == b.stringUnchecked();
  }

  std::size_t hash() const noexcept {
    return isInt() ? std::hash<std::int64_t>{}(intUnchecked())
                   : std::hash<std::string_view>{}(stringUnchecked()) ^ 0x9e3779b97f4a7c15ULL;
  }

  // Decimal digits for an integer key, the text itself for a string key.
  std::string toString() const {
    return isInt() ? std::to_string(intUnchecked()) : std::string(stringUnchecked());
  }

 private:
  // A string of more than kInlineCapacity bytes: its size, then its bytes.
  struct LongText {
    std::size_t size;
  };
  static constexpr std::size_t kTag = 15;
  static constexpr std::size_t kInlineCapacity = 15;
  // Tag values other than these are the length of a string held in place.
  static constexpr unsigned char kLongTag = 0xFE;
  static constexpr unsigned char kIntTag = 0xFF;

  bool _isLong() const noexcept { return bytes_[kTag] == kLongTag; }
  // Out of line: inlined, the compiler would follow a key built from an
  // integer into this call and warn of a free of that integer, on a path
  // that the tag rules out.
#if defined(__GNUC__)
  [[gnu::noinline]]
#endif
  static void
  _freeLongText(LongText* text) noexcept {
    ::operator delete(text);
  }
  LongText* _longText() const noexcept {
    LongText* text;
    std::memcpy(&text, bytes_, sizeof text);
    return text;
  }
  void _setText(std::string_view value) {
    if (value.size() <= kInlineCapacity) {
      std::memset(bytes_, 0, sizeof bytes_);
      if (!value.empty()) std::memcpy(bytes_, value.data(), value.size());
      bytes_[kTag] = static_cast<unsigned char>(value.size());
      return;
    }
    auto* text = static_cast<LongText*>(::operator new(sizeof(LongText) + value.size()));
    text->size = value.size();
    std::memcpy(text + 1, value.data(), value.size());
    std::memcpy(bytes_, &text, sizeof text);
    bytes_[kTag] = kLongTag;
  }

  alignas(8) unsigned char bytes_[16];
};

static_assert(sizeof(Key) == 16);

struct KeyHash {
  std::size_t operator()(const Key& key) const noexcept { return key.hash(); }
};

}  // namespace tesk

template <>
struct std::hash<tesk::Key> {
  std::size_t operator()(const tesk::Key& key) const noexcept { return key.hash(); }
};
