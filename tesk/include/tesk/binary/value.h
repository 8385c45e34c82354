#pragma once

// The value model: every kind of value a box can store. A typed list keeps
// its declared element kind: a list of strings is not a generic list that
// happens to hold strings, and each is encoded as what it is.

#include <compare>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "tesk/binary/byte_array.h"

namespace tesk {

class Value;
class TeskListImpl;

// A byte array. Its bytes are immutable and shared: copies of a Bytes, and
// of a value holding one, refer to the same bytes.
struct Bytes {
  ByteArray items;

  const std::uint8_t* data() const noexcept { return items.data(); }
  std::size_t size() const noexcept { return items.size(); }
  bool empty() const noexcept { return items.empty(); }
  ByteArray::const_iterator begin() const noexcept { return items.begin(); }
  ByteArray::const_iterator end() const noexcept { return items.end(); }
  std::uint8_t operator[](std::size_t i) const noexcept { return items[i]; }
  friend bool operator==(const Bytes&, const Bytes&) = default;
};
struct IntList {
  std::vector<std::int64_t> items;
  friend bool operator==(const IntList&, const IntList&) = default;
};
struct DoubleList {
  std::vector<double> items;
  friend bool operator==(const DoubleList&, const DoubleList&);
};
struct BoolList {
  std::vector<bool> items;
  friend bool operator==(const BoolList&, const BoolList&) = default;
};
struct StringList {
  std::vector<std::string> items;
  friend bool operator==(const StringList&, const StringList&) = default;
};

// A generic list: elements of any kind, null included.
struct List {
  std::vector<Value> items;
  friend bool operator==(const List&, const List&);
};

// An insertion-ordered map from values to values.
class ValueMap {
 public:
  // One key and its value (`first`, `second`), defined below once Value is
  // complete.
  struct Entry;

  // Out of line: Entry is complete only after Value.
  ValueMap();
  ValueMap(const ValueMap&);
  ValueMap(ValueMap&&) noexcept;
  ValueMap& operator=(const ValueMap&);
  ValueMap& operator=(ValueMap&&) noexcept;
  ~ValueMap();

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  const std::vector<Entry>& entries() const noexcept { return entries_; }

  // Sets the value of `key`: an existing key keeps its place.
  void set(Value key, Value value);
  const Value* find(const Value& key) const;
  // Appends without looking for an equal key; the caller guarantees there
  // is none.
  void appendUnique(Value key, Value value);
  void reserve(std::size_t n);

  friend bool operator==(const ValueMap&, const ValueMap&);

 private:
  std::vector<Entry> entries_;
};

// An instant with sub-millisecond precision, in UTC or in local time.
struct DateTime {
  std::int64_t microsecondsSinceEpoch = 0;
  bool isUtc = false;

  static DateTime fromMilliseconds(std::int64_t ms, bool utc) { return {ms * 1000, utc}; }
  // Whole milliseconds since the epoch, a finer instant truncated toward 0.
  std::int64_t millisecondsSinceEpoch() const { return microsecondsSinceEpoch / 1000; }
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A date-time read from a value that was stored without a time zone: a
// local time. It is a kind of date-time of its own for the type registry.
struct DateTimeWithoutTZ {
  std::int64_t microsecondsSinceEpoch = 0;

  static DateTimeWithoutTZ fromMilliseconds(std::int64_t ms) { return {ms * 1000}; }
  std::int64_t millisecondsSinceEpoch() const { return microsecondsSinceEpoch / 1000; }
  friend bool operator==(const DateTimeWithoutTZ&, const DateTimeWithoutTZ&) = default;
};

// An integer of any size, kept as its canonical decimal text (an optional
// minus sign, then digits without leading zeros; zero is "0").
class BigInt {
 public:
  BigInt() : text_("0") {}
  explicit BigInt(std::int64_t value);
  // Accepts an optional sign and decimal digits; anything else raises
  // FormatError.
  static BigInt parse(std::string_view text);

  const std::string& toString() const noexcept { return text_; }
  bool isNegative() const noexcept { return text_[0] == '-'; }
  friend bool operator==(const BigInt&, const BigInt&) = default;

 private:
  std::string text_;
};

// Base of values of types the application registers adapters for.
class CustomValue {
 public:
  virtual ~CustomValue() = default;
  virtual std::string typeName() const = 0;
  virtual bool equals(const CustomValue& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual std::string toString() const { return "Instance of '" + typeName() + "'"; }
};

using TeskListPtr = std::shared_ptr<TeskListImpl>;
using CustomValuePtr = std::shared_ptr<const CustomValue>;

enum class ValueKind : std::uint8_t {
  Null,
  Int,
  Double,
  Bool,
  String,
  Bytes,
  IntList,
  DoubleList,
  BoolList,
  StringList,
  List,
  Map,
  TeskList,
  DateTime,
  DateTimeWithoutTZ,
  BigInt,
  Custom,
};

class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes, IntList,
                               DoubleList, BoolList, StringList, List, ValueMap, TeskListPtr, DateTime,
                               DateTimeWithoutTZ, BigInt, CustomValuePtr>;

  Value() = default;
  Value(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I value) : storage_(static_cast<std::int64_t>(value)) {}  // NOLINT
  Value(double value) : storage_(value) {}                                                         // NOLINT
  Value(bool value) : storage_(value) {}                                                           // NOLINT
  Value(std::string value) : storage_(std::move(value)) {}                                         // NOLINT
  Value(std::string_view value) : storage_(std::string(value)) {}                                  // NOLINT
  Value(const char* value) : storage_(std::string(value)) {}                                       // NOLINT
  Value(Bytes value) : storage_(std::move(value)) {}                                               // NOLINT
  Value(IntList value) : storage_(std::move(value)) {}                                             // NOLINT
  Value(DoubleList value) : storage_(std::move(value)) {}                                          // NOLINT
  Value(BoolList value) : storage_(std::move(value)) {}                                            // NOLINT
  Value(StringList value) : storage_(std::move(value)) {}                                          // NOLINT
  Value(List value) : storage_(std::move(value)) {}                                                // NOLINT
  Value(ValueMap value) : storage_(std::move(value)) {}                                            // NOLINT
  Value(TeskListPtr value) : storage_(std::move(value)) {}                                         // NOLINT
  Value(DateTime value) : storage_(value) {}                                                       // NOLINT
  Value(DateTimeWithoutTZ value) : storage_(value) {}                                              // NOLINT
  Value(BigInt value) : storage_(std::move(value)) {}                                              // NOLINT
  Value(CustomValuePtr value) : storage_(std::move(value)) {}                                      // NOLINT

  // A generic list of the given elements.
  static Value list(std::vector<Value> items) { return Value(List{std::move(items)}); }

  ValueKind kind() const noexcept { return static_cast<ValueKind>(storage_.index()); }
  bool isNull() const noexcept { return storage_.index() == 0; }

  template <typename T>
  const T* getIf() const noexcept {
    return std::get_if<T>(&storage_);
  }
  template <typename T>
  T* getIf() noexcept {
    return std::get_if<T>(&storage_);
  }
  // The content as T; throws std::bad_variant_access for another kind.
  template <typename T>
  const T& as() const {
    return std::get<T>(storage_);
  }
  template <typename T>
  T& as() {
    return std::get<T>(storage_);
  }

  const Storage& storage() const noexcept { return storage_; }

  // The name of the value's type, as error messages show it.
  std::string typeName() const;
  // Text form for diagnostics.
  std::string toString() const;
  std::size_t hash() const noexcept;

  // Deep equality of the value model. Doubles compare by value, except that
  // NaN equals NaN so that values can be map keys. Object lists compare by
  // identity.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage storage_;
};

struct ValueMap::Entry {
  Entry() = default;
  Entry(Value key, Value value) : first(std::move(key)), second(std::move(value)) {}
  friend bool operator==(const Entry&, const Entry&) = default;

  Value first;
  Value second;
};

inline ValueMap::ValueMap() = default;
inline ValueMap::ValueMap(const ValueMap&) = default;
inline ValueMap::ValueMap(ValueMap&&) noexcept = default;
inline ValueMap& ValueMap::operator=(const ValueMap&) = default;
inline ValueMap& ValueMap::operator=(ValueMap&&) noexcept = default;
inline ValueMap::~ValueMap() = default;
inline std::size_t ValueMap::size() const noexcept { return entries_.size(); }
inline bool ValueMap::empty() const noexcept { return entries_.empty(); }
inline void ValueMap::reserve(std::size_t n) { entries_.reserve(n); }

struct ValueHash {
  std::size_t operator()(const Value& value) const noexcept { return value.hash(); }
};

}  // namespace tesk

template <>
struct std::hash<tesk::Value> {
  std::size_t operator()(const tesk::Value& value) const noexcept { return value.hash(); }
};
