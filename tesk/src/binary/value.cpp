/*
 * Compares, hashes, names and prints values, and builds the maps and big integers among them.
 * Equality, hashing and printing each visit the variant in storage_ and recurse through the values
 * held in lists and maps. Equality and hashing have to change together, because equal values must
 * hash alike; for doubles, a pair of helpers keeps the two in step. Maps look up their keys with
 * the same equality, so changing it also changes which keys count as one.
 */
#include "tesk/binary/value.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "tesk/tesk_error.h"

namespace tesk {

namespace {

// Plain == makes NaN differ from itself, so a value holding NaN would not equal its own copy and
// could not be found as a map key. Here any two NaNs are equal, and -0.0 equals 0.0 as usual.
bool sameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Gives doubles that sameDouble() calls equal the same hash, although their bits may differ: both
// zeros become 0.0 and every NaN gets one constant before the bits are read.
std::size_t hashDouble(double d) {
  if (d == 0) d = 0;  // -0.0 equals 0.0
  if (std::isnan(d)) return 0x7ff8;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return std::hash<std::uint64_t>{}(bits);
}

// Mixing the shifted seed into each step makes the order count, so [1, 2] and [2, 1] normally hash
// differently.
std::size_t combine(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::string doubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string text(buffer, result.ptr);
  // The shortest text of a whole number may look like an integer: 5.0 comes out as "5" and becomes
  // "5.0". Text with an exponent, such as "1e+22", stays as it is.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

template <typename Items, typename Show>
std::string joinText(const Items& items, Show show) {
  std::string text = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) text += ", ";
    first = false;
    text += show(item);
  }
  return text + "]";
}

}  // namespace

// Compares item by item through sameDouble(), since comparing the vectors directly would make a
// list with a NaN unequal to its copy.
bool operator==(const DoubleList& a, const DoubleList& b) {
  if (a.items.size() != b.items.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!sameDouble(a.items[i], b.items[i])) return false;
  }
  return true;
}

bool operator==(const List& a, const List& b) { return a.items == b.items; }

// Entries are compared in order, so maps with the same pairs added in a different order are
// unequal; the hash follows the order too.
bool operator==(const ValueMap& a, const ValueMap& b) { return a.entries_ == b.entries_; }

// A key already present keeps its place and its old key object; only the value is replaced. The
// search is linear, so filling a map of n new keys this way takes on the order of n squared
// comparisons.
void ValueMap::set(Value key, Value value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

// The pointer refers into the entries, so a later set() or appendUnique() that adds an entry may
// invalidate it.
const Value* ValueMap::find(const Value& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

// Skips the search that set() makes, so the caller must know the key is absent. A repeated key
// would add a second entry that find() never reaches, as it stops at the first match.
void ValueMap::appendUnique(Value key, Value value) {
  entries_.emplace_back(std::move(key), std::move(value));
}

BigInt::BigInt(std::int64_t value) : text_(std::to_string(value)) {}

// Accepts an optional sign and decimal digits, and stores one canonical text per number, so that
// the hash, taken from the text, agrees for "+7" and "007".
BigInt BigInt::parse(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Catches both an empty text and a lone sign.
  if (i == text.size()) throw FormatError("Invalid big integer: \"" + std::string(text) + "\"");
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') {
      throw FormatError("Invalid big integer: \"" + std::string(text) + "\"");
    }
  }
  while (i + 1 < text.size() && text[i] == '0') ++i;
  BigInt result;
  result.text_.assign(text.substr(i));
  // Zero takes no sign: "-000" is cut to "0" and stays "0", while "-007" becomes "-7".
  if (negative && result.text_ != "0") result.text_.insert(result.text_.begin(), '-');
  return result;
}

bool operator==(const Value& a, const Value& b) {
  // Values of different kinds are never equal, so the integer 1 and the double 1.0 are separate
  // map keys. This check also keeps the std::get below from throwing.
  if (a.storage_.index() != b.storage_.index()) return false;
  return std::visit(
      [&b](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.storage_);
        if constexpr (std::is_same_v<T, double>) {
          return sameDouble(x, y);
        } else if constexpr (std::is_same_v<T, CustomValuePtr>) {
          // Covers the same object and two nulls; after it, a single null makes the values
          // unequal, and otherwise the custom value decides.
          if (x == y) return true;
          return x && y && x->equals(*y);
        } else {
          return x == y;
        }
      },
      a.storage_);
}

std::size_t Value::hash() const noexcept {
  // Starting from the kind's index separates equal contents of different kinds, such as an empty
  // list of integers and an empty list of strings.
  std::size_t seed = storage_.index();
  return std::visit(
      [seed](const auto& x) -> std::size_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return seed;
        } else if constexpr (std::is_same_v<T, double>) {
          return combine(seed, hashDouble(x));
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool> ||
                             std::is_same_v<T, std::string>) {
          return combine(seed, std::hash<T>{}(x));
        } else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, IntList> ||
                             std::is_same_v<T, BoolList> || std::is_same_v<T, StringList>) {
          std::size_t h = combine(seed, x.items.size());
          for (const auto& item : x.items) {
            h = combine(h, std::hash<std::decay_t<decltype(item)>>{}(item));
          }
          return h;
        } else if constexpr (std::is_same_v<T, DoubleList>) {
          std::size_t h = combine(seed, x.items.size());
          for (double item : x.items) h = combine(h, hashDouble(item));
          return h;
        } else if constexpr (std::is_same_v<T, List>) {
          std::size_t h = combine(seed, x.items.size());
          for (const auto& item : x.items) h = combine(h, item.hash());
          return h;
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          std::size_t h = combine(seed, x.size());
          for (const auto& [k, v] : x.entries()) h = combine(combine(h, k.hash()), v.hash());
          return h;
        } else if constexpr (std::is_same_v<T, TeskListPtr>) {
          // Hashes the address of the object list, not its contents.
          return combine(seed, std::hash<const void*>{}(x.get()));
        } else if constexpr (std::is_same_v<T, DateTime>) {
          return combine(combine(seed, std::hash<std::int64_t>{}(x.microsecondsSinceEpoch)), x.isUtc);
        } else if constexpr (std::is_same_v<T, DateTimeWithoutTZ>) {
          return combine(seed, std::hash<std::int64_t>{}(x.microsecondsSinceEpoch));
        } else if constexpr (std::is_same_v<T, BigInt>) {
          return combine(seed, std::hash<std::string>{}(x.toString()));
        } else {
          // A custom value's hash() must agree with its equals(), or equal values would hash
          // apart.
          return combine(seed, x ? x->hash() : 0);
        }
      },
      storage_);
}

std::string Value::typeName() const {
  switch (kind()) {
    case ValueKind::Null:
      return "Null";
    case ValueKind::Int:
      return "int";
    case ValueKind::Double:
      return "double";
    case ValueKind::Bool:
      return "bool";
    case ValueKind::String:
      return "String";
    case ValueKind::Bytes:
      return "Uint8List";
    case ValueKind::IntList:
      return "List<int>";
    case ValueKind::DoubleList:
      return "List<double>";
    case ValueKind::BoolList:
      return "List<bool>";
    case ValueKind::StringList:
      return "List<String>";
    case ValueKind::List:
      return "List<dynamic>";
    case ValueKind::Map:
      return "Map<dynamic, dynamic>";
    case ValueKind::TeskList:
      return "TeskList";
    case ValueKind::DateTime:
      return "DateTime";
    case ValueKind::DateTimeWithoutTZ:
      return "DateTimeWithoutTZ";
    case ValueKind::BigInt:
      return "BigInt";
    case ValueKind::Custom: {
      const auto& custom = as<CustomValuePtr>();
      return custom ? custom->typeName() : "Null";
    }
  }
  return "unknown";
}

// Meant for reading, not for parsing back: strings are printed without quotes, so a list of the
// string "1" and a list of the integer 1 both give "[1]".
std::string Value::toString() const {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "null";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          return doubleText(x);
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, IntList>) {
          return joinText(x.items, [](auto n) { return std::to_string(n); });
        } else if constexpr (std::is_same_v<T, DoubleList>) {
          return joinText(x.items, doubleText);
        } else if constexpr (std::is_same_v<T, BoolList>) {
          return joinText(x.items, [](bool b) { return std::string(b ? "true" : "false"); });
        } else if constexpr (std::is_same_v<T, StringList>) {
          return joinText(x.items, [](const std::string& s) { return s; });
        } else if constexpr (std::is_same_v<T, List>) {
          return joinText(x.items, [](const Value& v) { return v.toString(); });
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          std::string text = "{";
          bool first = true;
          for (const auto& [k, v] : x.entries()) {
            if (!first) text += ", ";
            first = false;
            text += k.toString() + ": " + v.toString();
          }
          return text + "}";
        } else if constexpr (std::is_same_v<T, TeskListPtr>) {
          return "Instance of 'TeskListImpl'";
        } else if constexpr (std::is_same_v<T, DateTime>) {
          return "DateTime(" + std::to_string(x.microsecondsSinceEpoch) + "us" +
                 (x.isUtc ? ", UTC)" : ", local)");
        } else if constexpr (std::is_same_v<T, DateTimeWithoutTZ>) {
          return "DateTimeWithoutTZ(" + std::to_string(x.microsecondsSinceEpoch) + "us)";
        } else if constexpr (std::is_same_v<T, BigInt>) {
          return x.toString();
        } else {
          return x ? x->toString() : "null";
        }
      },
      storage_);
}

}  // namespace tesk
