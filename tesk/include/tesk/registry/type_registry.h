#pragma once

#include "tesk/binary/value.h"
#include "tesk/registry/resolved_adapter.h"

namespace tesk {

// Answers the two questions of the value encoder and decoder: which adapter
// takes a value that is none of the built-in kinds, and which adapter reads
// a type id. Both answer null when there is none.
class TypeRegistry {
 public:
  virtual ~TypeRegistry() = default;

  virtual const ResolvedAdapter* findAdapterForValue(const Value& value) const = 0;
  virtual const ResolvedAdapter* findAdapterForTypeId(int typeId) const = 0;
};

}  // namespace tesk
