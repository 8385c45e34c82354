#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "backend/vm/storage_backend_vm.h"
#include "box/box_base_impl.h"
#include "box/change_notifier.h"
#include "platform/fault_injecting_file_system.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using tesk::testing::TempDir;
using Operation = FaultInjectingFileSystem::Operation;

// Boxes on a file system that fails on request.
class BoxFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults = std::make_shared<FaultInjectingFileSystem>(makePlatformFileSystem(loop));
    registry.init(dir.path(), faults);
  }

  std::shared_ptr<BoxBaseImpl> open() {
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  }
  std::vector<std::uint8_t> boxBytes() const { return testing::readBytes(dir.file("b.tesk")); }

  TempDir dir;
  TeskImpl registry;
  std::shared_ptr<FaultInjectingFileSystem> faults;
  RunLoop loop;
};

// A write that fails whole, or after part of its bytes reached the file.
struct AppendFault {
  const char* name;
  bool shortWrite;
};

class FailedAppendTest : public BoxFaultTest, public ::testing::WithParamInterface<AppendFault> {};

TEST_P(FailedAppendTest, RestoresTheKeyStoreAndLeavesTheBoxUsable) {
  auto box = open();
  loop.run(box->putAll({{"kept", Value("old")}, {"other", Value(1)}}));
  const auto before = boxBytes();

  std::vector<BoxEvent> events;
  auto subscription = box->notifier().subscribe([&events](const BoxEvent& e) { events.push_back(e); });
  if (GetParam().shortWrite) {
    faults->shortWrite(1, 5, ".tesk");
  } else {
    faults->failWrite(1, ".tesk");
  }
  auto failed = box->putAll({{"kept", Value("new")}, {"fresh", Value(true)}});
  EXPECT_EQ(box->get("kept"), Value("new"));  // visible while in flight
  EXPECT_THROW(loop.run(failed), std::system_error);
  loop.runUntilIdle();

  EXPECT_EQ(box->get("kept"), Value("old"));
  EXPECT_FALSE(box->containsKey("fresh"));
  EXPECT_EQ(box->length(), 2);
  // The write's events, then the events announcing the undo.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].key, Key("kept"));
  EXPECT_EQ(events[2].value, Value("old"));
  EXPECT_EQ(events[3].key, Key("fresh"));
  EXPECT_TRUE(events[3].value.isNull());

  // The next write goes where the failed one began and the box reloads.
  loop.run(box->put("after", Value(2)));
  EXPECT_EQ(box->keystore().get("after")->offset, static_cast<std::int64_t>(before.size()));
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->get("kept"), Value("old"));
  EXPECT_EQ(reopened->get("after"), Value(2));
  EXPECT_FALSE(reopened->containsKey("fresh"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedAppendTest,
                         ::testing::Values(AppendFault{"NothingWritten", false},
                                           AppendFault{"PartlyWritten", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxFaultTest, FailedCompactionLeavesTheBoxFileAsItWas) {
  auto box = open();
  for (int i = 0; i < 5; ++i) loop.run(box->put("k", Value(i)));
  const auto before = boxBytes();
  faults->failCall(Operation::Rename, 1);
  EXPECT_THROW(loop.run(box->compact()), std::system_error);
  EXPECT_EQ(boxBytes(), before);
  EXPECT_EQ(box->keystore().deletedEntries(), 4);
  EXPECT_FALSE(std::filesystem::exists(testing::nativePath(dir.file("b.teskc"))));
  // Compaction is not switched off by the failure: the next one runs.
  loop.run(box->compact());
  EXPECT_EQ(box->keystore().deletedEntries(), 0);
  EXPECT_EQ(static_cast<std::int64_t>(boxBytes().size()), box->keystore().get("k")->length);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->get("k"), Value(4));
}

TEST_F(BoxFaultTest, AWriteWhoseCompactionFailsReportsItAndKeepsTheValue) {
  auto box = open();
  for (int i = 0; i < 61; ++i) loop.run(box->put("same", Value(i)));
  // The 62nd put leaves 61 dead frames for 1 live key: it compacts, and its
  // result waits for that compaction, which fails here.
  faults->failWrite(1, ".teskc");
  EXPECT_THROW(loop.run(box->put("same", Value(61))), std::system_error);
  EXPECT_EQ(box->get("same"), Value(61));
  EXPECT_EQ(box->keystore().deletedEntries(), 61);
  loop.runUntilIdle();
  // The next write makes the compaction due again, and it runs.
  loop.run(box->put("other", Value(1)));
  EXPECT_EQ(box->keystore().deletedEntries(), 0);
  EXPECT_EQ(static_cast<std::int64_t>(boxBytes().size()),
            box->keystore().get("same")->length + box->keystore().get("other")->length);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->get("same"), Value(61));
  EXPECT_EQ(reopened->get("other"), Value(1));
}

// A compaction asked for while an automatic one is under way settles with
// that one: not before the file is rewritten, and with its failure.
TEST_F(BoxFaultTest, ACompactionAskedForDuringAnAutomaticOneWaitsForIt) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    auto box = open();
    for (int i = 0; i < 61; ++i) loop.run(box->put("same", Value(i)));
    if (fails) faults->failWrite(1, ".teskc");
    Future<void> write = box->put("same", Value(61));
    // The write's append settles and asks for its compaction.
    auto& backend = static_cast<StorageBackendVm&>(box->backend());
    while (!backend.compactionPending()) ASSERT_TRUE(loop.runOne());
    Future<void> asked = box->compact();
    if (fails) {
      EXPECT_THROW(loop.run(asked), std::system_error);
      EXPECT_EQ(box->keystore().deletedEntries(), 61);
    } else {
      loop.run(asked);
      EXPECT_EQ(static_cast<std::int64_t>(boxBytes().size()), box->keystore().get("same")->length);
      EXPECT_EQ(box->keystore().deletedEntries(), 0);
    }
    // The write that made the compaction due reports its outcome too.
    if (fails) {
      EXPECT_THROW(loop.run(write), std::system_error);
    } else {
      loop.run(write);
    }
    loop.run(box->close());
    std::filesystem::remove(testing::nativePath(dir.file("b.tesk")));
  }
}

TEST_F(BoxFaultTest, CompactionFileIsForcedBeforeItReplacesTheBox) {
  auto box = open();
  for (int i = 0; i < 5; ++i) loop.run(box->put("k", Value(i)));
  faults->failCall(Operation::Sync, 1, ".teskc");
  EXPECT_THROW(loop.run(box->compact()), std::system_error);
  EXPECT_EQ(faults->calls(Operation::Rename), 0);
}

TEST_F(BoxFaultTest, FailedWriteOfACompactionFileKeepsTheBox) {
  auto box = open();
  for (int i = 0; i < 5; ++i) loop.run(box->put("k", Value(i)));
  const auto before = boxBytes();
  faults->failWrite(1, ".teskc");
  EXPECT_THROW(loop.run(box->compact()), std::system_error);
  EXPECT_EQ(boxBytes(), before);
  // The old handles stay usable for appends.
  loop.run(box->put("k", Value(99)));
  loop.run(box->close());
  EXPECT_EQ(open()->get("k"), Value(99));
}

// A failed batch of a few entries and one of more than a transaction's
// records keep without an index, each writing over some keys and creating
// others, while a later write of two of the same keys waits behind it: the
// failed batch leaves no trace, the later write stands, in memory and in
// the file.
TEST_F(BoxFaultTest, AFailedBatchIsUndoneUnderALaterWriteOfTheSameKeys) {
  for (int size : {2, 5, 9, 30}) {
    SCOPED_TRACE(size);
    const std::string name = "batch" + std::to_string(size);
    auto openBox = [&] { return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox(name))); };
    auto box = openBox();
    Entries initial;
    for (int i = 0; i < size; ++i) initial.emplace_back("old" + std::to_string(i), Value(i));
    loop.run(box->putAll(initial));
    loop.runUntilIdle();

    // Even entries overwrite a key, odd ones create one; the first key is
    // given twice.
    Entries batch;
    for (int i = 0; i < size; ++i) {
      batch.emplace_back((i % 2 == 0 ? "old" : "new") + std::to_string(i), Value("failed"));
    }
    batch.emplace_back("old0", Value("failed again"));
    faults->failWrite(1, ".tesk");
    auto failing = box->putAll(batch);
    // The failing append starts; the later write waits for the next one.
    loop.runOne();
    auto later = box->putAll({{"old0", Value("later")}, {"new1", Value("later")}});
    EXPECT_THROW(loop.run(failing), std::system_error);
    loop.run(later);
    loop.runUntilIdle();

    std::map<std::string, Value> expected;
    for (int i = 0; i < size; ++i) expected.emplace("old" + std::to_string(i), Value(i));
    expected["old0"] = Value("later");
    expected["new1"] = Value("later");
    auto check = [&](const BoxBaseImpl& checked) {
      EXPECT_EQ(checked.length(), static_cast<std::int64_t>(expected.size()));
      for (const auto& [key, value] : expected) EXPECT_EQ(checked.get(key), value) << key;
      for (int i = 3; i < size; i += 2) { EXPECT_FALSE(checked.containsKey("new" + std::to_string(i))) << i; }
    };
    check(*box);
    EXPECT_TRUE(box->keystore().transactions().empty());
    loop.run(box->close());
    check(*openBox());
  }
}

// A read of the key after the one found last is answered from the index
// node found then, so every change in between must be seen: an overwrite
// of that key, a new key after it, a write of a new key that is read while
// in flight and then undone because its append failed (its node goes), an
// overwrite that is undone, a compaction and a reopening.
TEST_F(BoxFaultTest, ReadingInKeyOrderSeesEveryChangeInBetween) {
  auto box = open();
  constexpr int kKeys = 48;
  const auto keyOf = [](int i) { return "k" + std::to_string(100 + i); };
  std::map<std::string, Value> model;
  Entries entries;
  for (int i = 0; i < kKeys; i += 2) {
    model[keyOf(i)] = Value(i);
    entries.emplace_back(keyOf(i), Value(i));
  }
  loop.run(box->putAll(std::move(entries)));

  const auto expectRead = [&](const BoxBaseImpl& from, int i) {
    const auto expected = model.find(keyOf(i));
    EXPECT_EQ(from.get(keyOf(i)), expected == model.end() ? Value() : expected->second) << keyOf(i);
  };
  const auto expectAllInOrder = [&](const BoxBaseImpl& from) {
    for (int i = 0; i < kKeys + 2; ++i) expectRead(from, i);
  };

  for (int i = 0; i < kKeys; ++i) {
    expectRead(*box, i);
    if (i % 2 != 0) continue;
    switch (i % 10) {
      case 0:
        loop.run(box->put(keyOf(i), Value(1000 + i)));
        model[keyOf(i)] = Value(1000 + i);
        break;
      case 2:
        loop.run(box->put(keyOf(i + 1), Value(1000 + i)));
        model[keyOf(i + 1)] = Value(1000 + i);
        break;
      case 4: {
        faults->failWrite(1, ".tesk");
        auto failed = box->put(keyOf(i + 1), Value(-1));
        EXPECT_EQ(box->get(keyOf(i + 1)), Value(-1));
        EXPECT_THROW(loop.run(failed), std::system_error);
        loop.runUntilIdle();
        break;
      }
      case 6: {
        faults->failWrite(1, ".tesk");
        auto failed = box->put(keyOf(i), Value(-1));
        EXPECT_EQ(box->get(keyOf(i)), Value(-1));
        EXPECT_THROW(loop.run(failed), std::system_error);
        loop.runUntilIdle();
        expectRead(*box, i);
        break;
      }
      default:
        break;
    }
  }
  expectAllInOrder(*box);

  loop.run(box->compact());
  expectAllInOrder(*box);
  loop.run(box->close());
  box = open();
  expectAllInOrder(*box);
  expectAllInOrder(*box);
}

}  // namespace
}  // namespace tesk
