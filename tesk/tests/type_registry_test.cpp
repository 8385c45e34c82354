/*
 * Exercises the type registry from outside: adapters are registered, then looked up by value or by
 * type id, and the order of registrations is checked along with what gets refused. Stub adapters
 * that carry nothing but an id take the place of real ones, and a small hierarchy of custom values
 * supplies exact types and subtypes. The helpers turn a lookup into plain ints, so a failed
 * expectation prints ids instead of pointers. Each test builds its own registry, so no
 * registration carries over to another test.
 */
#include "tesk/registry/type_registry_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/big_int_adapter.h"
#include "adapters/date_time_adapter.h"
#include "adapters/date_time_with_timezone_adapter.h"
#include "tesk/tesk_error.h"

namespace tesk {
namespace {

// Compared with the captured output as a whole, so every character counts, the final newline
// included. A change of the wording in the registry has to be made here too.
const char* const kDynamicWarning =
    "Registering type adapters for dynamic type is must be avoided, otherwise all the write "
    "requests to Tesk will be handled by given adapter. Please explicitly provide adapter type on "
    "registerAdapter method to avoid this kind of issues. For example if you want to register "
    "MyTypeAdapter for MyType class you can call like this: "
    "registerAdapter<MyType>(MyTypeAdapter())\n";

// Lets tests call the protected registration of the built-in adapters.
class TestRegistry : public TypeRegistryImpl {
 public:
  using TypeRegistryImpl::_registerDefaultAdapters;
};

// An adapter that only carries an id.
class StubAdapter : public TypeAdapter {
 public:
  explicit StubAdapter(int id) : id_(id) {}
  // Returns whatever id the test chose, including ids that registration must refuse.
  int typeId() const override { return id_; }
  // Reading and writing have no effect, since these tests look adapters up and never run them.
  Value read(BinaryReader&) const override { return Value(); }
  void write(BinaryWriter&, const Value&) const override {}

 private:
  int id_;
};

class Animal : public CustomValue {
 public:
  std::string typeName() const override { return "Animal"; }
  // Identity is enough here, and the constant hash agrees with it: equal objects must have equal
  // hashes, while unequal ones may share one.
  bool equals(const CustomValue& other) const override { return this == &other; }
  std::size_t hash() const override { return 0; }
};
// Dog and Cat are siblings below Animal, so one can have an exact registration while the other
// falls back to Animal's.
class Dog : public Animal {
 public:
  std::string typeName() const override { return "Dog"; }
};
class Cat : public Animal {
 public:
  std::string typeName() const override { return "Cat"; }
};

// A make_shared<Dog>() argument converts to the base pointer at the call, so only the object's
// dynamic type still tells the registry that it is a Dog.
Value custom(std::shared_ptr<const CustomValue> value) { return Value(CustomValuePtr(std::move(value))); }

std::vector<int> idsInOrder(const TypeRegistryImpl& registry) {
  std::vector<int> ids;
  for (const auto& resolved : registry.adapters()) ids.push_back(resolved.typeId());
  return ids;
}

// Gives -1 when no adapter fits. No registered adapter can be mistaken for that, because ids below
// 13 are refused.
int idFor(const TypeRegistry& registry, const Value& value) {
  const ResolvedAdapter* resolved = registry.findAdapterForValue(value);
  return resolved == nullptr ? -1 : resolved->typeId();
}

TEST(TypeRegistry, DefaultAdaptersAreRegisteredInOrder) {
  TestRegistry registry;
  ::testing::internal::CaptureStdout();
  // Captured to show that the built-in registrations stay silent, unlike a registration for the
  // dynamic type.
  registry._registerDefaultAdapters();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The order is part of the contract: it decides which supertype registration is found first when
  // no exact one exists.
  EXPECT_EQ(idsInOrder(registry), (std::vector<int>{18, 16, 17}));
  EXPECT_EQ(registry.adapters()[0].typeName(), "DateTime");
  EXPECT_EQ(registry.adapters()[1].typeName(), "DateTimeWithoutTZ");
  EXPECT_EQ(registry.adapters()[2].typeName(), "BigInt");
  // The cast gives null for an adapter of any other class, so these three lines check the concrete
  // classes behind the ids.
  EXPECT_NE(dynamic_cast<DateTimeWithTimezoneAdapter*>(registry.adapters()[0].adapter().get()), nullptr);
  EXPECT_NE(dynamic_cast<DateTimeAdapter*>(registry.adapters()[1].adapter().get()), nullptr);
  EXPECT_NE(dynamic_cast<BigIntAdapter*>(registry.adapters()[2].adapter().get()), nullptr);
}

TEST(TypeRegistry, ValuesFindTheirBuiltInAdapter) {
  auto registry = TypeRegistryImpl::withDefaultAdapters();
  struct Case {
    const char* name;
    Value value;
    int typeId;
  };
  const Case cases[] = {
      // Exactly its own type, although the date-time adapter comes first
      // and takes it as a subtype.
      {"date-time without time zone", Value(DateTimeWithoutTZ{5}), 16},
      {"UTC date-time", Value(DateTime{5, true}), 18},
      {"local date-time", Value(DateTime{5, false}), 18},
      {"big integer", Value(BigInt::parse("-123")), 17},
      {"unregistered custom value", custom(std::make_shared<Dog>()), -1},
  };
  // The row's name is printed on failure, as the ids alone would not tell the two date-time rows
  // with 18 apart.
  for (const auto& c : cases) EXPECT_EQ(idFor(*registry, c.value), c.typeId) << c.name;
}

TEST(TypeRegistry, TypeIdsFindTheirRegistration) {
  auto registry = TypeRegistryImpl::withDefaultAdapters();
  for (int id : {16, 17, 18}) {
    // Stops the test on null, because the next line dereferences the same lookup.
    ASSERT_NE(registry->findAdapterForTypeId(id), nullptr) << id;
    EXPECT_EQ(registry->findAdapterForTypeId(id)->typeId(), id);
  }
  // Includes the direct neighbours of the built-in ids, 15 and 19, and 256, which would turn into
  // 0 if it were cut to one byte.
  for (int id : {-1, 0, 4, 12, 13, 14, 15, 19, 255, 256}) {
    EXPECT_EQ(registry->findAdapterForTypeId(id), nullptr) << id;
  }
}

TEST(TypeRegistry, ExactTypeWinsOverAnEarlierSupertype) {
  TypeRegistryImpl registry;
  // Animal goes first on purpose: a search that took the first fitting registration would answer
  // 40 for a Dog, not 41.
  registry.registerAdapter<Animal>(std::make_shared<StubAdapter>(40));
  registry.registerAdapter<Dog>(std::make_shared<StubAdapter>(41));
  EXPECT_EQ(idFor(registry, custom(std::make_shared<Dog>())), 41);
  // No exact registration: the first supertype registration.
  EXPECT_EQ(idFor(registry, custom(std::make_shared<Cat>())), 40);
  EXPECT_EQ(idFor(registry, custom(std::make_shared<Animal>())), 40);
  // An integer is no Animal, so neither registration fits and the lookup gives null.
  EXPECT_EQ(idFor(registry, Value(1)), -1);
}

TEST(TypeRegistry, ReRegistrationReplacesInPlace) {
  TestRegistry registry;
  registry._registerDefaultAdapters();
  // Kept in a variable so that the lookup below can be compared with this very object, not just
  // with its id.
  auto replacement = std::make_shared<StubAdapter>(16);
  registry.registerAdapter<DateTimeWithoutTZ>(replacement);
  // The new adapter takes the old one's second place; removing and appending would give 18, 17,
  // 16.
  EXPECT_EQ(idsInOrder(registry), (std::vector<int>{18, 16, 17}));
  EXPECT_EQ(registry.findAdapterForTypeId(16)->adapter(), replacement);
  // A pointer handed out before more registrations stays valid.
  const ResolvedAdapter* bigInt = registry.findAdapterForTypeId(17);
  // A hundred more calls, with ids 20 to 119, would expose storage that moves its entries as
  // registrations come in.
  for (int id = 20; id < 120; ++id) registry.registerAdapter<Dog>(std::make_shared<StubAdapter>(id));
  EXPECT_EQ(bigInt, registry.findAdapterForTypeId(17));
  EXPECT_EQ(bigInt->typeId(), 17);
}

TEST(TypeRegistry, DynamicRegistrationWarnsAndStillRegisters) {
  TestRegistry registry;
  ::testing::internal::CaptureStdout();
  registry.registerAdapter<Value>(std::make_shared<StubAdapter>(50));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kDynamicWarning);
  ASSERT_NE(registry.findAdapterForTypeId(50), nullptr);
  // A registration for Value itself goes by the type name "dynamic".
  EXPECT_EQ(registry.findAdapterForTypeId(50)->typeName(), "dynamic");
  // Every value that is no built-in kind falls to it, unless an adapter
  // registered later is for the value's exact type.
  registry._registerDefaultAdapters();
  EXPECT_EQ(idFor(registry, custom(std::make_shared<Dog>())), 50);
  // Adapter 50 was registered first and accepts this value too, yet the later exact registration
  // wins.
  EXPECT_EQ(idFor(registry, Value(BigInt(7))), 17);
  EXPECT_EQ(idFor(registry, Value(DateTimeWithoutTZ{1})), 16);
}

TEST(TypeRegistry, TypeIdsThatCannotBeWrittenAreRefused) {
  TypeRegistryImpl registry;
  // 12 and 256 are the nearest ids outside the accepted range of 13 to 255.
  for (int id : {-1, 0, 12, 256, 1000}) {
    try {
      registry.registerAdapter<Dog>(std::make_shared<StubAdapter>(id));
      // Reached only when the registration did not throw. The loop then goes on, so each wrongly
      // accepted id is reported.
      ADD_FAILURE() << id;
    } catch (const TeskError& e) {
      EXPECT_EQ(e.message(), "Cannot register an adapter with type id " + std::to_string(id) +
                                 ": adapter type ids lie between 13 and 255.");
    }
  }
  // A refused registration must leave nothing behind, not even an entry without a usable id.
  EXPECT_TRUE(registry.adapters().empty());
  // Both ends of the range are themselves allowed.
  registry.registerAdapter<Dog>(std::make_shared<StubAdapter>(13));
  registry.registerAdapter<Cat>(std::make_shared<StubAdapter>(255));
  EXPECT_EQ(idsInOrder(registry), (std::vector<int>{13, 255}));
}

}  // namespace
}  // namespace tesk
