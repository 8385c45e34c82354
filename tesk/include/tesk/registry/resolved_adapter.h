#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "tesk/binary/value.h"
#include "tesk/registry/type_adapter.h"

namespace tesk {

// How a value type T that adapters can be registered for relates to the
// value model: which values are exactly a T, and which are a T or a subtype.
// T is one of DateTime (every date-time, DateTimeWithoutTZ included),
// DateTimeWithoutTZ, BigInt, a CustomValue subclass, or Value itself, the
// dynamic type of which every value is an instance.
template <typename T>
struct AdapterValueType;

template <>
struct AdapterValueType<DateTime> {
  static constexpr const char* name() { return "DateTime"; }
  static bool isExactly(const Value& v) { return v.kind() == ValueKind::DateTime; }
  static bool isA(const Value& v) {
    return v.kind() == ValueKind::DateTime || v.kind() == ValueKind::DateTimeWithoutTZ;
  }
};

template <>
struct AdapterValueType<DateTimeWithoutTZ> {
  static constexpr const char* name() { return "DateTimeWithoutTZ"; }
  static bool isExactly(const Value& v) { return v.kind() == ValueKind::DateTimeWithoutTZ; }
  static bool isA(const Value& v) { return isExactly(v); }
};

template <>
struct AdapterValueType<BigInt> {
  static constexpr const char* name() { return "BigInt"; }
  static bool isExactly(const Value& v) { return v.kind() == ValueKind::BigInt; }
  static bool isA(const Value& v) { return isExactly(v); }
};

template <>
struct AdapterValueType<Value> {
  static constexpr const char* name() { return "dynamic"; }
  // No value is exactly of the dynamic type; every value is one.
  static bool isExactly(const Value&) { return false; }
  static bool isA(const Value&) { return true; }
};

template <typename T>
requires std::is_base_of_v<CustomValue, T>
struct AdapterValueType<T> {
  static const char* name() { return typeid(T).name(); }
  static bool isExactly(const Value& v) {
    const auto* custom = v.getIf<CustomValuePtr>();
    if (custom == nullptr || *custom == nullptr) return false;
    const CustomValue& held = **custom;
    return typeid(held) == typeid(T);
  }
  static bool isA(const Value& v) {
    const auto* custom = v.getIf<CustomValuePtr>();
    return custom != nullptr && dynamic_cast<const T*>(custom->get()) != nullptr;
  }
};

// One registration in the type registry: an adapter, the type id it was
// registered under, and the value type T it was registered for.
class ResolvedAdapter {
 public:
  using Matcher = bool (*)(const Value&);

  template <typename T>
  static ResolvedAdapter forType(std::shared_ptr<TypeAdapter> adapter, int typeId) {
    using Type = AdapterValueType<T>;
    return ResolvedAdapter(std::move(adapter), typeId, Type::name(), &Type::isExactly, &Type::isA);
  }

  const std::shared_ptr<TypeAdapter>& adapter() const noexcept { return adapter_; }
  int typeId() const noexcept { return typeId_; }
  // The name of T, for diagnostics.
  const std::string& typeName() const noexcept { return typeName_; }

  // The value's exact type is T.
  bool matchesRuntimeType(const Value& value) const { return exactly_(value); }
  // The value is a T, exactly or as a subtype.
  bool matchesType(const Value& value) const { return isA_(value); }

 private:
  ResolvedAdapter(std::shared_ptr<TypeAdapter> adapter, int typeId, std::string typeName, Matcher exactly,
                  Matcher isA)
      : adapter_(std::move(adapter)),
        typeId_(typeId),
        typeName_(std::move(typeName)),
        exactly_(exactly),
        isA_(isA) {}

  std::shared_ptr<TypeAdapter> adapter_;
  int typeId_;
  std::string typeName_;
  Matcher exactly_;
  Matcher isA_;
};

}  // namespace tesk
