#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "backend/vm/storage_backend_vm.h"
#include "box/box_base_impl.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/memory_file_system.h"
#include "tesk/async/future.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using Operation = FaultInjectingFileSystem::Operation;

class BackendFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.init("/db", faults); }

  std::shared_ptr<BoxBaseImpl> open() {
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  }

  RunLoop loop;
  std::shared_ptr<MemoryFileSystem> memory = std::make_shared<MemoryFileSystem>(loop);
  std::shared_ptr<FaultInjectingFileSystem> faults = std::make_shared<FaultInjectingFileSystem>(memory);
  TeskImpl registry;
};

// A compaction that fails around the replacement of the box file: before
// the rename, the old file stays the box; after it, the new one is. Either
// way the box goes on writing to whichever file is the box, with offsets
// that describe it, and compacts again when asked.
TEST_F(BackendFaultTest, ACompactionThatFailsAroundTheRenameLeavesAUsableBox) {
  struct Case {
    const char* name;
    Operation operation;
    int nth;
    int times;
    bool renamed;
  };
  constexpr int kForGood = FaultInjectingFileSystem::kEveryTime;
  const Case cases[] = {
      {"closing the read handle", Operation::Close, 2, 1, false},
      {"rename", Operation::Rename, 1, 1, false},
      {"rename, for good", Operation::Rename, 1, kForGood, false},
      {"directory sync", Operation::SyncDirectory, 1, 1, true},
      {"reopen", Operation::Open, 2, 1, true},  // the compaction file is the first open
      {"reopen, for good", Operation::Open, 2, kForGood, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto box = open();
    for (int i = 0; i < 4; ++i) loop.run(box->put("k", Value(i)));
    const std::int64_t oldLength = static_cast<std::int64_t>(memory->file("/db/b.tesk")->size());
    faults->failCall(c.operation, c.nth, "", c.times);
    EXPECT_THROW(loop.run(box->compact()), std::system_error);
    EXPECT_FALSE(static_cast<StorageBackendVm&>(box->backend()).compactionPending());
    EXPECT_EQ(box->keystore().deletedEntries(), 3);
    // The offset says which file is the box now.
    const std::int64_t frameLength = box->keystore().get("k")->length;
    EXPECT_EQ(box->keystore().get("k")->offset, c.renamed ? 0 : 3 * frameLength);
    EXPECT_EQ(memory->file("/db/b.teskc").has_value(), false);
    faults->clearFaults();
    EXPECT_EQ(static_cast<std::int64_t>(memory->file("/db/b.tesk")->size()),
              c.renamed ? frameLength : oldLength);
    loop.run(box->put("k", Value(99)));
    loop.run(box->put("other", Value(1)));
    EXPECT_EQ(box->get("k"), Value(99));
    loop.run(box->compact());
    EXPECT_EQ(static_cast<std::int64_t>(memory->file("/db/b.tesk")->size()),
              box->keystore().get("k")->length + box->keystore().get("other")->length);
    loop.run(box->close());
    auto reopened = open();
    EXPECT_EQ(reopened->get("k"), Value(99));
    EXPECT_EQ(reopened->get("other"), Value(1));
    loop.run(reopened->close());
    loop.run(memory->deleteFile("/db/b.tesk"));
  }
}

// A compaction copies the frames on disk. A key whose new value still waits
// for its append behind the compaction keeps its old frame in the compacted
// file, so that the old value survives when that append fails (and when the
// power goes before it lands).
TEST_F(BackendFaultTest, AWriteQueuedBehindACompactionThatFailsLosesNothing) {
  auto box = open();
  loop.run(box->put("k", Value(1)));
  loop.run(box->put("other", Value(1)));
  loop.run(box->put("other", Value(2)));
  faults->failWrite(1, "b.tesk");  // the next append; the compaction writes b.teskc
  Future<void> compaction = box->compact();
  Future<void> write = box->put("k", Value(2));
  loop.run(compaction);
  EXPECT_THROW(loop.run(write), std::system_error);
  EXPECT_EQ(box->get("k"), Value(1));
  // Its frame is where the key store says it is: a second compaction copies
  // it from there.
  loop.run(box->compact());
  loop.run(box->put("third", Value(3)));
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->get("k"), Value(1));
  EXPECT_EQ(reopened->get("other"), Value(2));
  EXPECT_EQ(reopened->get("third"), Value(3));
  EXPECT_EQ(reopened->length(), 3);
}

// A batch that failed after some of its frames reached the file is
// cancelled; those frames must not come back, not even when a shorter batch
// is written over the start of them.
TEST_F(BackendFaultTest, FramesOfAFailedBatchNeverComeBack) {
  auto box = open();
  loop.run(box->put("a", Value(0)));
  const std::int64_t frameLength = box->keystore().get("a")->length;
  // Two whole frames of three reach the file, and part of the third.
  faults->shortWrite(1, static_cast<std::size_t>(2 * frameLength + frameLength / 2));
  EXPECT_THROW(loop.run(box->putAll({{Key("a"), Value(1)}, {Key("b"), Value(2)}, {Key("c"), Value(3)}})),
               std::system_error);
  EXPECT_EQ(box->get("a"), Value(0));
  EXPECT_FALSE(box->containsKey("b"));

  struct Case {
    const char* name;
    bool writeAfter;  // a batch of one frame as long as each of the failed ones
  };
  for (const Case& c : {Case{"closed at once", false}, Case{"one more write", true}}) {
    SCOPED_TRACE(c.name);
    if (c.writeAfter) loop.run(box->put("d", Value(4)));
    loop.run(box->close());
    ::testing::internal::CaptureStdout();
    box = open();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(box->get("a"), Value(0));
    EXPECT_FALSE(box->containsKey("b"));
    EXPECT_FALSE(box->containsKey("c"));
    EXPECT_EQ(box->length(), c.writeAfter ? 2 : 1);
  }
}

// Appends that wait behind one another are written together. Whatever goes
// wrong, each one must end as it would have ended on its own: the same
// results, the same key store, and the same file. Each case runs twice: with
// every put awaited before the next (one write each) and with all puts
// issued at once, where the fault is placed on the combined write.
class CoalescedAppendTest : public BackendFaultTest {
 protected:
  struct Outcome {
    std::vector<bool> failed;
    std::vector<Value> values;
    std::vector<std::uint8_t> file;
    std::int64_t writes = 0;
  };

  static std::vector<std::pair<Key, Value>> puts() {
    return {{Key("a"), Value(std::string(40, 'a'))},
            {Key("b"), Value(std::string(50, 'b'))},
            {Key("a"), Value(std::string(60, 'c'))},
            {Key(7), Value(std::string(70, 'd'))}};
  }

  std::vector<std::uint8_t> fileBytes() {
    ByteBuffer bytes = loop.run(memory->readFile("/db/b.tesk"));
    return {bytes.span().begin(), bytes.span().end()};
  }

  // `fault` is set up just before the puts; `value(i)` replaces the value
  // of put i when it gives one.
  Outcome run(bool together, const std::function<void()>& fault,
              const std::function<std::optional<Value>(std::size_t)>& value = nullptr) {
    auto box = open();
    loop.run(box->put("before", Value(1)));
    const std::int64_t writesBefore = faults->calls(Operation::Write);
    fault();
    std::vector<Future<void>> results;
    for (std::size_t i = 0; i < puts().size(); ++i) {
      auto [key, v] = puts()[i];
      if (value) {
        if (std::optional<Value> other = value(i)) v = *other;
      }
      results.push_back(box->put(key, v));
      if (!together) loop.runUntilIdle();
    }
    loop.runUntilIdle();
    Outcome outcome;
    outcome.writes = faults->calls(Operation::Write) - writesBefore;
    for (Future<void>& result : results) {
      EXPECT_TRUE(result.isReady());
      outcome.failed.push_back(result.hasError());
      result.ignoreError();
    }
    for (const char* key : {"a", "b"}) outcome.values.push_back(box->get(key));
    outcome.values.push_back(box->get(7));
    faults->clearFaults();
    loop.run(box->close());
    outcome.file = fileBytes();
    loop.run(memory->deleteFile("/db/b.tesk"));
    return outcome;
  }

  static void expectSame(const Outcome& alone, const Outcome& together) {
    EXPECT_EQ(together.failed, alone.failed);
    EXPECT_EQ(together.values, alone.values);
    EXPECT_EQ(together.file, alone.file);
  }
};

TEST_F(CoalescedAppendTest, WaitingAppendsShareOneWriteAndWriteTheSameBytes) {
  Outcome alone = run(false, [] {});
  Outcome together = run(true, [] {});
  expectSame(alone, together);
  EXPECT_EQ(alone.failed, std::vector<bool>(4, false));
  EXPECT_EQ(alone.writes, 4);
  EXPECT_EQ(together.writes, 1);
}

// The combined write fails in different ways; the appends are then written
// one at a time, as they would have been, and the file holds no trace of
// the failed write.
TEST_F(CoalescedAppendTest, AFailedCombinedWriteIsCutBackAndRepeatedOneByOne) {
  // Every frame here is longer than 50 bytes: 100 bytes end inside the
  // second one.
  constexpr std::size_t kShort = 100;
  struct Case {
    const char* name;
    std::function<void(FaultInjectingFileSystem&)> combined;
    std::int64_t writes;  // combined write, then one per append
  };
  const Case cases[] = {
      {"fails", [](FaultInjectingFileSystem& f) { f.failWrite(1); }, 5},
      {"short", [](FaultInjectingFileSystem& f) { f.shortWrite(1, kShort); }, 5},
      {"short, and the cut fails",
       [](FaultInjectingFileSystem& f) {
         f.shortWrite(1, kShort);
         f.failCall(Operation::Truncate, 1);
       },
       5},
  };
  Outcome alone = run(false, [] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome together = run(true, [&] { c.combined(*faults); });
    expectSame(alone, together);
    EXPECT_EQ(together.writes, c.writes);
  }
}

// When one of the appends fails on its own too, only its caller sees it: the
// appends before and after it are written, and its batch is cancelled.
TEST_F(CoalescedAppendTest, AnAppendThatFailsAloneFailsOnlyItsCaller) {
  // Alone, put 2 is the third write; together, the combined write and then
  // puts 0 and 1 come first.
  Outcome alone = run(false, [&] { faults->failWrite(3); });
  Outcome together = run(true, [&] {
    faults->failWrite(1);
    faults->failWrite(4);
  });
  expectSame(alone, together);
  EXPECT_EQ(together.failed, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(together.values[0], Value(std::string(40, 'a')));
}

// An append whose value cannot be encoded fails before anything is written;
// the others still share one write.
TEST_F(CoalescedAppendTest, AnAppendThatCannotBeEncodedFailsAlone) {
  auto unencodable = [](std::size_t i) -> std::optional<Value> {
    if (i == 1) return Value(std::numeric_limits<std::int64_t>::max());
    return std::nullopt;
  };
  Outcome alone = run(
      false, [] {}, unencodable);
  Outcome together = run(
      true, [] {}, unencodable);
  expectSame(alone, together);
  EXPECT_EQ(together.failed, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(together.writes, 1);
}

// A compaction queued between appends keeps them apart: those before it are
// in the compacted file, those after it behind it.
TEST_F(CoalescedAppendTest, AppendsDoNotJoinAcrossAQueuedCompaction) {
  auto box = open();
  loop.run(box->put("a", Value(1)));
  loop.run(box->put("a", Value(2)));
  const std::int64_t writesBefore = faults->calls(Operation::Write);
  Future<void> first = box->put("b", Value(3));
  Future<void> compaction = box->compact();
  Future<void> second = box->put("c", Value(4));
  Future<void> third = box->put("d", Value(5));
  loop.run(third);
  EXPECT_TRUE(first.isReady() && compaction.isReady() && second.isReady());
  // The first append, the compacted file, then the last two together.
  EXPECT_EQ(faults->calls(Operation::Write) - writesBefore, 3);
  const std::int64_t live = box->keystore().get("a")->length + box->keystore().get("b")->length;
  EXPECT_EQ(box->keystore().get("c")->offset, live);
  EXPECT_EQ(box->keystore().get("d")->offset, live + box->keystore().get("c")->length);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->length(), 4);
  EXPECT_EQ(reopened->get("a"), Value(2));
  EXPECT_EQ(reopened->get("d"), Value(5));
}

// Waiting appends are taken together only up to a bound; beyond it the next
// write starts, so a long queue never makes one huge buffer.
TEST_F(CoalescedAppendTest, CombinedWritesStayNearTheBound) {
  auto box = open();
  const std::int64_t writesBefore = faults->calls(Operation::Write);
  const std::int64_t bytesBefore = faults->bytesWritten();
  constexpr int kPuts = 40;
  std::vector<Future<void>> results;
  for (int i = 0; i < kPuts; ++i) results.push_back(box->put(i, Value(std::string(50000, 'x'))));
  loop.run(results.back());
  for (Future<void>& result : results) EXPECT_FALSE(result.hasError());
  const std::int64_t writes = faults->calls(Operation::Write) - writesBefore;
  const std::int64_t bytes = faults->bytesWritten() - bytesBefore;
  // A write takes frames until they reach the bound: the frames below it
  // and the one that crosses it.
  const std::int64_t frameLength = box->keystore().get(0)->length;
  const std::int64_t perWrite = static_cast<std::int64_t>(kCoalescedWriteBound) / frameLength + 1;
  ASSERT_LT(perWrite, kPuts);
  EXPECT_EQ(writes, (kPuts + perWrite - 1) / perWrite);
  EXPECT_EQ(bytes, kPuts * frameLength);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->length(), kPuts);
}

}  // namespace
}  // namespace tesk
