#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <system_error>

#include "async/future.h"
#include "box/box_base_impl.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/memory_file_system.h"
#include "tesk_error.h"
#include "tesk_impl.h"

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
  std::shared_ptr<FaultInjectingFileSystem> faults =
      std::make_shared<FaultInjectingFileSystem>(memory);
  TeskImpl registry;
};

// A compaction that fails once the data handles are closed (the rename, or
// the reopening) leaves the backend without handles: later writes must fail
// and cancel, not reach for a handle that is gone.
TEST_F(BackendFaultTest, WritesAfterACompactionLostItsHandlesFailCleanly) {
  struct Case {
    const char* name;
    Operation operation;
    int nth;
  };
  const Case cases[] = {
      {"rename", Operation::Rename, 1},
      {"reopen", Operation::Open, 2},  // the compaction file is the first open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto box = open();
    for (int i = 0; i < 4; ++i) loop.run(box->put("k", Value(i)));
    faults->failCall(c.operation, c.nth);
    EXPECT_THROW(loop.run(box->compact()), std::system_error);
    EXPECT_THROW(loop.run(box->put("k", Value(99))), TeskError);
    EXPECT_EQ(box->get("k"), Value(3));
    loop.run(box->close());
    faults->clearFaults();
    // Whatever the failure left, the box opens with the last written value.
    auto reopened = open();
    EXPECT_EQ(reopened->get("k"), Value(3));
    loop.run(reopened->close());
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

}  // namespace
}  // namespace tesk
