/*
 * Checks the order in which ReadWriteSync runs plain writes and combined read-write tasks, and how
 * it passes on their results and errors. Tests queue tasks, many of them built by task, open their
 * gates in an awkward order, and turn the loop until nothing more can move. The shared log then
 * shows the order the queue imposed, apart from the order of the gates. Futures are read with get
 * after the loop has finished their tasks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "backend/vm/read_write_sync.h"
#include "tesk/async/future.h"
#include "tesk/tesk_error.h"

namespace tesk {
namespace {

// Tasks that write "start N" when they begin and "end N" when they finish;
// each finishes only when the test opens its gate.
class ReadWriteSyncTest : public ::testing::Test {
 protected:
  // A task can fail in three ways that reach the queue differently: through a future that was
  // pending, as an exception out of the call before there is a future, or as a future that has
  // already failed.
  enum class Outcome { Value, ThrowsAfterWaiting, ThrowsWhenCalled, ReturnsFailedResult };

  std::function<Future<int>()> task(int id, Outcome outcome = Outcome::Value) {
    // The gate is made here, not when the task starts, so a test may open it beforehand. The task
    // keeps a raw pointer to it: reusing an id or clearing gates while that task still waits would
    // leave the pointer dangling.
    auto& slot = gates[id];
    slot = std::make_unique<Completer<void>>();
    Completer<void>* gate = slot.get();
    return [this, id, gate, outcome]() -> Future<int> {
      log.push_back("start " + std::to_string(id));
      if (outcome == Outcome::ThrowsWhenCalled) throw TeskError("failed " + std::to_string(id));
      if (outcome == Outcome::ReturnsFailedResult) {
        log.push_back("end " + std::to_string(id));
        return Future<int>::failed(std::make_exception_ptr(TeskError("failed " + std::to_string(id))));
      }
      return _body(id, gate, outcome);
    };
  }

  // A separate coroutine with by-value parameters: they are copied into its frame and so outlive
  // the closure that called it.
  Future<int> _body(int id, Completer<void>* gate, Outcome outcome) {
    co_await gate->future();
    log.push_back("end " + std::to_string(id));
    if (outcome == Outcome::ThrowsAfterWaiting) throw TeskError("failed " + std::to_string(id));
    co_return id;
  }

  void open(int id) { gates.at(id)->complete(); }

  // Returns the whole log since it was last cleared, not just the new lines. A task behind a
  // closed gate stays pending, since the loop counts as idle then.
  std::vector<std::string> drain() {
    loop.runUntilIdle();
    return log;
  }

  RunLoop loop;
  ReadWriteSync sync;
  std::map<int, std::unique_ptr<Completer<void>>> gates;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ReadWriteSyncTest, WriteTasksRunOneAtATimeInQueueOrderEvenWhenTheFirstIsSlow) {
  Future<int> first = sync.syncWrite(task(1));
  Future<int> second = sync.syncWrite(task(2));
  Future<int> third = sync.syncWrite(task(3));
  open(3);
  open(2);
  EXPECT_EQ(drain(), (Log{"start 1"}));
  open(1);
  EXPECT_EQ(drain(), (Log{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
  EXPECT_EQ(first.get(), 1);
  EXPECT_EQ(second.get(), 2);
  EXPECT_EQ(third.get(), 3);
}

TEST_F(ReadWriteSyncTest, AFailingTaskDoesNotStopTheQueueAndOnlyItsCallerSeesTheError) {
  struct Case {
    const char* name;
    Outcome outcome;
  };
  for (const Case& c : {Case{"throws after waiting", Outcome::ThrowsAfterWaiting},
                        Case{"throws when called", Outcome::ThrowsWhenCalled},
                        Case{"returns a failed result", Outcome::ReturnsFailedResult}}) {
    SCOPED_TRACE(c.name);
    // The previous round finished its tasks, so none still points into gates. The same sync serves
    // all three rounds, so a queue stuck by one failure would show in the next as well.
    gates.clear();
    log.clear();
    Future<int> first = sync.syncWrite(task(1));
    Future<int> second = sync.syncWrite(task(2, c.outcome));
    Future<int> third = sync.syncWrite(task(3));
    open(1);
    open(2);
    open(3);
    drain();
    EXPECT_EQ(log.back(), "end 3");
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(third.get(), 3);
    try {
      second.get();
      ADD_FAILURE() << "the failing task's caller got no error";
    } catch (const TeskError& e) {
      EXPECT_EQ(e.message(), "failed 2");  // the same error, not wrapped
    }
  }
}

TEST_F(ReadWriteSyncTest, CombinedTaskWaitsForEarlierWritesAndHoldsBackLaterOnes) {
  Future<int> w1 = sync.syncWrite(task(1));
  Future<int> w2 = sync.syncWrite(task(2));
  Future<int> rw3 = sync.syncReadWrite(task(3));
  Future<int> w4 = sync.syncWrite(task(4));
  open(4);
  open(3);
  open(1);
  // Task 3 has an open gate but may not start while write 2 is unfinished.
  EXPECT_EQ(drain(), (Log{"start 1", "end 1", "start 2"}));
  open(2);
  EXPECT_EQ(drain(), (Log{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3", "start 4", "end 4"}));
  EXPECT_EQ(rw3.get(), 3);
  EXPECT_EQ(w4.get(), 4);
}

TEST_F(ReadWriteSyncTest, CombinedTasksWaitForEachOtherAcrossWrites) {
  Future<int> rw1 = sync.syncReadWrite(task(1));
  Future<int> w2 = sync.syncWrite(task(2));
  Future<int> rw3 = sync.syncReadWrite(task(3));
  open(3);
  open(2);
  EXPECT_EQ(drain(), (Log{"start 1"}));
  open(1);
  EXPECT_EQ(drain(), (Log{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
  EXPECT_EQ(rw3.get(), 3);
}

TEST_F(ReadWriteSyncTest, OrderIsFixedWhenATaskIsQueuedNotWhenItStarts) {
  // The first task queues another one while it runs: that one goes behind
  // the tasks that were already queued.
  Future<int> late;
  std::function<Future<int>()> queueing = [this, &late]() -> Future<int> {
    log.push_back("start 1");
    // Tasks 2 and 3 are already queued at this point, so 4 lands behind them. This also needs
    // syncWrite to return before the first task is called; otherwise 4 would precede 2.
    late = sync.syncWrite(task(4));
    open(4);
    return Future<int>::ready(1);
  };
  Future<int> first = sync.syncWrite(queueing);
  Future<int> second = sync.syncWrite(task(2));
  Future<int> third = sync.syncReadWrite(task(3));
  open(2);
  open(3);
  EXPECT_EQ(drain(), (Log{"start 1", "start 2", "end 2", "start 3", "end 3", "start 4", "end 4"}));
  EXPECT_EQ(late.get(), 4);
}

TEST_F(ReadWriteSyncTest, ResultsPassThroughUnchanged) {
  Future<std::unique_ptr<int>> pointer = sync.syncWrite<std::unique_ptr<int>>(
      [] { return Future<std::unique_ptr<int>>::ready(std::make_unique<int>(7)); });
  int calls = 0;
  Future<void> nothing = sync.syncReadWrite<void>([&calls]() -> Future<void> {
    ++calls;
    co_return;
  });
  Future<void> failing = sync.syncWrite<void>([]() -> Future<void> {
    // The unreachable co_return below makes this lambda a coroutine, so the throw ends up in its
    // future instead of leaving the call.
    throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "write \"x\"");
    co_return;
  });
  EXPECT_EQ(*loop.run(std::move(pointer)), 7);
  loop.run(std::move(nothing));
  EXPECT_EQ(calls, 1);
  try {
    loop.run(std::move(failing));
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) { EXPECT_EQ(e.code(), std::errc::no_space_on_device); }
}

TEST_F(ReadWriteSyncTest, FinishedTasksAreReleased) {
  // A long run of writes must not keep earlier tasks (and what they hold)
  // alive, nor wait for each other beyond their turn.
  constexpr int kTasks = 2000;
  std::vector<std::weak_ptr<int>> held;
  std::vector<Future<void>> results;
  for (int i = 0; i < kTasks; ++i) {
    auto resource = std::make_shared<int>(i);
    held.push_back(resource);
    std::function<Future<void>()> write = [resource]() -> Future<void> { co_return; };
    // Every tenth task is a combined one, 200 of the 2000, so both kinds are covered.
    results.push_back(i % 10 == 9 ? sync.syncReadWrite(std::move(write)) : sync.syncWrite(std::move(write)));
  }
  loop.runUntilIdle();
  for (auto& result : results) result.get();
  // The futures go first, so that a resource still alive is not held by this test's own results.
  results.clear();
  int alive = 0;
  for (const auto& weak : held) alive += weak.expired() ? 0 : 1;
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tesk
