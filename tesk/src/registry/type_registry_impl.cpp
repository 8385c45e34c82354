/*
 * Keeps the registered type adapters and finds one either by a value's type, as writing needs, or
 * by type id. The adapters lie in adapters_ in order of registration, and slots_ maps each type id
 * to an index there, with -1 for an id that has none. _store keeps the two in step.
 */
#include "tesk/registry/type_registry_impl.h"

#include <cstdio>
#include <string>

#include "adapters/big_int_adapter.h"
#include "adapters/date_time_adapter.h"
#include "adapters/date_time_with_timezone_adapter.h"
#include "tesk/tesk_error.h"

namespace tesk {

TypeRegistryImpl::TypeRegistryImpl() { slots_.fill(-1); }

TypeRegistryImpl::~TypeRegistryImpl() = default;

// The constructor alone registers nothing; this adds the built-in adapters.
std::unique_ptr<TypeRegistryImpl> TypeRegistryImpl::withDefaultAdapters() {
  auto registry = std::make_unique<TypeRegistryImpl>();
  registry->_registerDefaultAdapters();
  return registry;
}

void TypeRegistryImpl::_registerDefaultAdapters() {
  registerAdapter<DateTime>(std::make_shared<DateTimeWithTimezoneAdapter>());
  registerAdapter<DateTimeWithoutTZ>(std::make_shared<DateTimeAdapter>());
  registerAdapter<BigInt>(std::make_shared<BigIntAdapter>());
}

void TypeRegistryImpl::_printDynamicTypeWarning() {
  std::fputs(
      "Registering type adapters for dynamic type is must be avoided, otherwise all the write "
      "requests to Tesk will be handled by given adapter. Please explicitly provide adapter type "
      "on registerAdapter method to avoid this kind of issues. For example if you want to "
      "register MyTypeAdapter for MyType class you can call like this: "
      "registerAdapter<MyType>(MyTypeAdapter())\n",
      stdout);
  std::fflush(stdout);
}

void TypeRegistryImpl::_store(ResolvedAdapter resolved) {
  const int typeId = resolved.typeId();
  if (typeId < type_id::kFirstAdapter || typeId > type_id::kLastAdapter) {
    throw TeskError("Cannot register an adapter with type id " + std::to_string(typeId) +
                    ": adapter type ids lie between 13 and 255.");
  }
  // A reference, so that the new index assigned below lands in slots_.
  int& slot = slots_[static_cast<std::size_t>(typeId)];
  if (slot >= 0) {
    // A second adapter with the same id takes over the first one's place, so its rank in
    // findAdapterForValue stays the same.
    adapters_[static_cast<std::size_t>(slot)] = std::move(resolved);
  } else {
    slot = static_cast<int>(adapters_.size());
    adapters_.push_back(std::move(resolved));
  }
}

// An exact runtime type match wins wherever it stands; failing that, the earliest registered
// adapter that accepts the value does. If adapter 0 matches only as a subtype and adapter 2
// exactly, adapter 2 is returned. Null means no match.
const ResolvedAdapter* TypeRegistryImpl::findAdapterForValue(const Value& value) const {
  const ResolvedAdapter* firstSubtypeMatch = nullptr;
  for (const auto& resolved : adapters_) {
    if (resolved.matchesRuntimeType(value)) return &resolved;
    if (firstSubtypeMatch == nullptr && resolved.matchesType(value)) firstSubtypeMatch = &resolved;
  }
  return firstSubtypeMatch;
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForTypeId(int typeId) const {
  // Ids below kFirstAdapter pass this check but still give null, since _store refuses them and
  // their slots stay -1.
  if (typeId < 0 || typeId > type_id::kLastAdapter) return nullptr;
  const int slot = slots_[static_cast<std::size_t>(typeId)];
  return slot < 0 ? nullptr : &adapters_[static_cast<std::size_t>(slot)];
}

}  // namespace tesk
