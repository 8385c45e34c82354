/*
 * Turns keys and values into tagged JSON and back, and prints JSON on one line. Writing goes
 * through valueToJson, which picks the type id and payload by kind and calls itself for list items
 * and map entries. Reading goes through valueFromJson, which keeps the lists and maps it is still
 * filling on a stack of OpenContainer and leaves every other type to flatValueFromJson. The small
 * readers such as intFrom and stringFrom check the JSON type first and throw std::invalid_argument
 * through malformed.
 */
#include "json_values.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "adapters/date_time_range.h"
#include "binary/format_limits.h"
#include "binary/tesk_list_codec.h"
#include "object/tesk_list_impl.h"
#include "tesk/binary/type_ids.h"

namespace tesk::tool {

namespace {

using namespace type_id;  // NOLINT(google-build-using-namespace): the ids name the JSON tags

// JSON has no literal for these, and the library would print them as null, so they travel as
// strings that doubleFrom turns back into doubles. A NaN comes back as the standard quiet NaN,
// whatever its sign or payload bits were.
Json doubleToJson(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  return d;
}

// The payload is pushed as one element, so an array payload stays nested: an empty list becomes
// [10, []], still two elements long as valueFromJson demands.
Json tagged(int typeId, Json payload) {
  Json pair = Json::array();
  pair.push_back(typeId);
  pair.push_back(std::move(payload));
  return pair;
}

// Starting from Json::array() makes an empty sequence print as [] and not as null, which arrayFrom
// would refuse on the way back.
template <typename Items, typename Convert>
Json arrayOf(const Items& items, Convert convert) {
  Json array = Json::array();
  for (const auto& item : items) array.push_back(convert(item));
  return array;
}

[[noreturn]] void malformed(const std::string& what) {
  throw std::invalid_argument("Malformed JSON value: " + what);
}

// The parser stores non-negative integers as unsigned, so both forms must be taken.
// 9223372036854775808 fits the unsigned form but would turn negative in the cast, hence the check
// before it. A number with a fraction or exponent, such as 5.0, is a floating-point number to the
// parser and is refused.
std::int64_t intFrom(const Json& json) {
  if (json.is_number_integer() && !json.is_number_unsigned()) return json.get<std::int64_t>();
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      malformed("integer out of range");
    }
    return static_cast<std::int64_t>(value);
  }
  malformed("expected an integer");
}

// Integer JSON numbers are accepted too, so 1 reads as 1.0. The three strings must match exactly;
// "nan" or "inf" is malformed.
double doubleFrom(const Json& json) {
  if (json.is_number()) return json.get<double>();
  if (json.is_string()) {
    const auto& text = json.get_ref<const std::string&>();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  malformed("expected a double");
}

bool boolFrom(const Json& json) {
  if (!json.is_boolean()) malformed("expected a boolean");
  return json.get<bool>();
}

// The reference points into the given JSON, so it is valid only while that JSON lives unchanged.
const std::string& stringFrom(const Json& json) {
  if (!json.is_string()) malformed("expected a string");
  return json.get_ref<const std::string&>();
}

const Json& arrayFrom(const Json& json) {
  if (!json.is_array()) malformed("expected an array");
  return json;
}

std::int64_t millisecondsFrom(const Json& json) {
  const std::int64_t milliseconds = intFrom(json);
  if (!isDateTimeInRange(milliseconds)) malformed("date-time out of range");
  return milliseconds;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  malformed("expected hexadecimal digits");
}

// The library's own dump() puts either no spaces or line breaks between items, so containers are
// written by hand here. Names and scalars still go through dump(), which quotes and escapes them
// and throws on a string that is not valid UTF-8. The recursion goes as deep as the JSON is
// nested.
void writeLine(std::string& out, const Json& json) {
  if (json.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [name, item] : json.items()) {
      if (!first) out += ", ";
      first = false;
      out += Json(name).dump();
      out += ": ";
      writeLine(out, item);
    }
    out += '}';
  } else if (json.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : json) {
      if (!first) out += ", ";
      first = false;
      writeLine(out, item);
    }
    out += ']';
  } else {
    out += json.dump();
  }
}

}  // namespace

// The JSON type alone tells the two kinds apart: the integer key 1 prints as 1, the string key 1
// as "1".
Json keyToJson(const Key& key) {
  if (key.isInt()) return key.asInt();
  return std::string(key.asString());
}

Key keyFromJson(const Json& json) {
  if (json.is_string()) return Key(json.get<std::string>());
  return Key(intFrom(json));
}

// The switch has no default: a kind without a case of its own ends at the throw below it, as
// Custom does.
Json valueToJson(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return nullptr;
    case ValueKind::Int:
      return tagged(kInt, value.as<std::int64_t>());
    case ValueKind::Double:
      return tagged(kDouble, doubleToJson(value.as<double>()));
    case ValueKind::Bool:
      return tagged(kBool, value.as<bool>());
    case ValueKind::String:
      return tagged(kString, value.as<std::string>());
    case ValueKind::Bytes: {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string hex;
      const auto& bytes = value.as<Bytes>().items;
      hex.reserve(bytes.size() * 2);
      // High half first: the byte 0x1f gives "1f".
      for (std::uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
      }
      return tagged(kBytes, std::move(hex));
    }
    case ValueKind::IntList:
      return tagged(kIntList, arrayOf(value.as<IntList>().items, [](std::int64_t i) { return Json(i); }));
    case ValueKind::DoubleList:
      return tagged(kDoubleList, arrayOf(value.as<DoubleList>().items, doubleToJson));
    case ValueKind::BoolList:
      return tagged(kBoolList, arrayOf(value.as<BoolList>().items, [](bool b) { return Json(b); }));
    case ValueKind::StringList:
      return tagged(kStringList,
                    arrayOf(value.as<StringList>().items, [](const std::string& s) { return Json(s); }));
    case ValueKind::List:
      return tagged(kList, arrayOf(value.as<List>().items, valueToJson));
    case ValueKind::Map: {
      // Entries are pairs in an array rather than a JSON object, because a map key can be a value
      // of another type than string.
      Json entries = Json::array();
      for (const auto& [key, item] : value.as<ValueMap>().entries()) {
        Json entry = Json::array();
        entry.push_back(valueToJson(key));
        entry.push_back(valueToJson(item));
        entries.push_back(std::move(entry));
      }
      return tagged(kMap, std::move(entries));
    }
    case ValueKind::TeskList: {
      const TeskListPtr& list = value.as<TeskListPtr>();
      // Checked before the pointer is used below. The payload names the box and the keys only; the
      // objects those keys refer to are not written out.
      if (list == nullptr) throw std::logic_error("An object list value holds no list.");
      Json payload = Json::object();
      payload["box"] = list->boxName();
      payload["keys"] = arrayOf(list->keys(), keyToJson);
      return tagged(kTeskList, std::move(payload));
    }
    case ValueKind::DateTimeWithoutTZ:
      return tagged(kDateTimeWithoutTZ, value.as<DateTimeWithoutTZ>().millisecondsSinceEpoch());
    case ValueKind::BigInt:
      return tagged(kBigInt, value.as<BigInt>().toString());
    case ValueKind::DateTime: {
      const auto& dateTime = value.as<DateTime>();
      Json payload = Json::array();
      payload.push_back(dateTime.millisecondsSinceEpoch());
      payload.push_back(dateTime.isUtc);
      return tagged(kDateTime, std::move(payload));
    }
    case ValueKind::Custom:
      break;
  }
  throw std::logic_error("No JSON form for a value of type " + value.typeName() + ".");
}

namespace {

// A value that holds no other values, from its type id and payload.
Value flatValueFromJson(std::int64_t typeId, const Json& payload) {
  // The ids of generic lists and maps have no case here. valueFromJson handles them before it
  // calls this function.
  switch (typeId) {
    case kInt:
      return Value(intFrom(payload));
    case kDouble:
      return Value(doubleFrom(payload));
    case kBool:
      return Value(boolFrom(payload));
    case kString:
      return Value(stringFrom(payload));
    case kBytes: {
      const std::string& hex = stringFrom(payload);
      // The loop reads digits in pairs and fills size / 2 bytes, so an odd count would read past
      // the last digit. "1f" gives 1 * 16 + 15 = 31.
      if (hex.size() % 2 != 0) malformed("odd number of hexadecimal digits");
      return Value(Bytes{ByteArray::filled(hex.size() / 2, [&](std::uint8_t* bytes) {
        for (std::size_t i = 0; i < hex.size(); i += 2) {
          *bytes++ = static_cast<std::uint8_t>(hexDigit(hex[i]) * 16 + hexDigit(hex[i + 1]));
        }
      })});
    }
    case kIntList: {
      IntList list;
      for (const Json& item : arrayFrom(payload)) list.items.push_back(intFrom(item));
      return Value(std::move(list));
    }
    case kDoubleList: {
      DoubleList list;
      for (const Json& item : arrayFrom(payload)) list.items.push_back(doubleFrom(item));
      return Value(std::move(list));
    }
    case kBoolList: {
      BoolList list;
      for (const Json& item : arrayFrom(payload)) list.items.push_back(boolFrom(item));
      return Value(std::move(list));
    }
    case kStringList: {
      StringList list;
      for (const Json& item : arrayFrom(payload)) list.items.push_back(stringFrom(item));
      return Value(std::move(list));
    }
    case kTeskList: {
      // Both names must be known to exist before the lookups below, since operator[] on a const
      // object requires the name to be there.
      if (!payload.is_object() || !payload.contains("box") || !payload.contains("keys")) {
        malformed("expected {\"box\": name, \"keys\": [...]}");
      }
      std::vector<Key> keys;
      for (const Json& key : arrayFrom(payload["keys"])) keys.push_back(keyFromJson(key));
      return Value(makeTeskList(stringFrom(payload["box"]), std::move(keys)));
    }
    case kDateTimeWithoutTZ:
      return Value(DateTimeWithoutTZ::fromMilliseconds(millisecondsFrom(payload)));
    case kBigInt:
      return Value(BigInt::parse(stringFrom(payload)));
    case kDateTime: {
      if (!payload.is_array() || payload.size() != 2) malformed("expected [milliseconds, isUtc]");
      return Value(DateTime::fromMilliseconds(millisecondsFrom(payload[0]), boolFrom(payload[1])));
    }
    default:
      break;
  }
  malformed("unknown type id " + std::to_string(typeId));
}

// The same error the writer gives for a value nested too deep.
[[noreturn]] void tooDeep() {
  // Entering one more level from the full depth makes the guard throw its own message, so the
  // wording lives in one place. The last throw keeps the [[noreturn]] promise should the guard
  // return.
  int depth = kMaxNestingDepth;
  NestingGuard guard(depth, "write");
  throw std::logic_error("unreachable");
}

// A generic list or a map on its way from JSON: its items are converted
// one after the other, each nested list or map on a level of its own, so
// that nesting costs no stack.
struct OpenContainer {
  bool isMap = false;
  // Borrowed from the JSON given to valueFromJson, which outlives the stack of containers.
  const Json* items = nullptr;
  // Index of the next JSON value to convert; a map has two per entry.
  std::size_t next = 0;
  List list;
  // The map's entries in first-seen order, and where each key stands: a
  // key seen again keeps its place and takes the later value, as
  // ValueMap::set does, without a search through the entries.
  std::vector<std::pair<Value, Value>> entries;
  std::unordered_map<Value, std::size_t, ValueHash> places;
  // The converted key of the current entry, held until its value is converted too.
  Value pendingKey;

  std::size_t valueCount() const { return isMap ? 2 * items->size() : items->size(); }

  // Advances next before the item is converted; add relies on that. In a map, index 5 is entry 2,
  // element 1, which is that entry's value.
  const Json& nextJson() {
    const std::size_t index = next++;
    if (!isMap) return (*items)[index];
    const Json& entry = (*items)[index / 2];
    if (!entry.is_array() || entry.size() != 2) malformed("expected [key, value] map entries");
    return entry[index % 2];
  }

  void add(Value value) {
    if (!isMap) {
      list.items.push_back(std::move(value));
    } else if (next % 2 == 1) {
      // next already points past the item being added: after a key it is odd, after a value even.
      pendingKey = std::move(value);
    } else {
      // try_emplace copies the key, so it can still be moved into entries. For the keys a, b, a
      // the places are 0 and 1, and the third entry replaces the value at 0.
      auto [place, isNew] = places.try_emplace(pendingKey, entries.size());
      if (isNew) {
        entries.emplace_back(std::move(pendingKey), std::move(value));
      } else {
        entries[place->second].second = std::move(value);
      }
    }
  }

  // Moves the contents out, so it may run only once per container. appendUnique needs no search
  // here because places has already merged repeated keys.
  Value finish() {
    if (!isMap) return Value(std::move(list));
    ValueMap map;
    map.reserve(entries.size());
    for (auto& [key, value] : entries) map.appendUnique(std::move(key), std::move(value));
    return Value(std::move(map));
  }
};

}  // namespace

Value valueFromJson(const Json& json) {
  std::vector<OpenContainer> open;
  const Json* current = &json;
  for (;;) {
    // Stays empty when a container was just opened; its first item is then fetched below.
    std::optional<Value> done;
    if (current->is_null()) {
      done.emplace();
    } else {
      if (!current->is_array() || current->size() != 2) malformed("expected null or [typeId, payload]");
      const std::int64_t typeId = intFrom((*current)[0]);
      const Json& payload = (*current)[1];
      if (typeId == kList || typeId == kMap) {
        // Checked before the new level is added: with a limit of 256, the 256th nested container
        // opens and the 257th is refused.
        if (open.size() >= static_cast<std::size_t>(kMaxNestingDepth)) tooDeep();
        OpenContainer& container = open.emplace_back();
        container.isMap = typeId == kMap;
        container.items = &arrayFrom(payload);
        if (container.isMap) container.entries.reserve(payload.size());
        else container.list.items.reserve(payload.size());
      } else {
        done.emplace(flatValueFromJson(typeId, payload));
      }
    }
    // Hand finished values up until a container has a value left to
    // convert.
    for (;;) {
      // For [10, [null, [1, 5]]] the list is opened, null is added, then 5. Then next is 2, the
      // list is finished and popped, and with no container left it is returned. An empty list
      // finishes at once.
      if (done) {
        if (open.empty()) return std::move(*done);
        open.back().add(std::move(*done));
        done.reset();
      }
      // There is an open container here: either it was just opened, or it just took the finished
      // value.
      OpenContainer& top = open.back();
      if (top.next < top.valueCount()) {
        current = &top.nextJson();
        break;
      }
      done.emplace(top.finish());
      open.pop_back();
    }
  }
}

std::string toLine(const Json& json) {
  std::string out;
  writeLine(out, json);
  return out;
}

}  // namespace tesk::tool
