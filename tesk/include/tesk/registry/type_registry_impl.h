#pragma once

#include <array>
#include <deque>
#include <memory>
#include <type_traits>

#include "tesk/binary/type_ids.h"
#include "tesk/registry/resolved_adapter.h"
#include "tesk/registry/type_registry.h"

namespace tesk {

class TypeRegistryImpl : public TypeRegistry {
 public:
  TypeRegistryImpl();
  ~TypeRegistryImpl() override;

  // A registry holding the built-in adapters, for code that needs one
  // without a database registry.
  static std::unique_ptr<TypeRegistryImpl> withDefaultAdapters();

  // Registers `adapter` for the values of type T under the adapter's type
  // id. An id registered again keeps its place and takes the new adapter.
  // Registering for the dynamic type (T = Value) prints a warning first.
  // Raises TeskError for an id outside 13 to 255: lower ids are the
  // built-in kinds, and the type byte cannot hold higher ones.
  template <typename T>
  void registerAdapter(std::shared_ptr<TypeAdapter> adapter) {
    if constexpr (std::is_same_v<T, Value>) _printDynamicTypeWarning();
    const int typeId = adapter->typeId();
    _store(ResolvedAdapter::forType<T>(std::move(adapter), typeId));
  }

  const ResolvedAdapter* findAdapterForValue(const Value& value) const override;
  const ResolvedAdapter* findAdapterForTypeId(int typeId) const override;

  // The registrations in the order their ids were first registered.
  const std::deque<ResolvedAdapter>& adapters() const noexcept { return adapters_; }

 protected:
  // Registers the built-in adapters: date-time with time zone (18) for
  // every date-time, date-time without time zone (16), big integer (17).
  void _registerDefaultAdapters();

 private:
  static void _printDynamicTypeWarning();
  void _store(ResolvedAdapter resolved);

  // A deque keeps the registrations where they are, so the pointers handed
  // out stay valid while more are added.
  std::deque<ResolvedAdapter> adapters_;
  // Index into adapters_ by type id, -1 for none.
  std::array<int, type_id::kLastAdapter + 1> slots_;
};

}  // namespace tesk
