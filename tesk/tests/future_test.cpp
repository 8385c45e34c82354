/*
 * Exercises coroutine futures on a RunLoop: a Completer settles a Future, awaiting coroutines are
 * queued on the loop, and run or runUntilIdle drives them. The small coroutines log what they
 * reach, so the tests can check when code runs as well as which value or exception comes out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tesk/async/future.h"

namespace tesk {
namespace {

Future<int> addLater(Completer<int>& source, int extra, std::vector<std::string>& log) {
  log.push_back("before await");
  int value = co_await source.future();
  log.push_back("after await");
  co_return value + extra;
}

TEST(Future, CodeBeforeFirstAwaitRunsInsideTheCall) {
  RunLoop loop;
  std::vector<std::string> log;
  Completer<int> source;
  Future<int> result = addLater(source, 1, log);
  EXPECT_EQ(log, std::vector<std::string>{"before await"});
  source.complete(41);
  // Completing never resumes the awaiter on the completer's stack.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(result.isReady());
  EXPECT_EQ(loop.run(result), 42);
  EXPECT_EQ(log.back(), "after await");
}

// The future is taken by value, so the coroutine keeps its own while suspended. If the await
// throws, the id is not logged.
Future<void> record(Future<void> signal, int id, std::vector<int>& order) {
  co_await signal;
  order.push_back(id);
}

TEST(Future, ContinuationsRunOnLaterTurnsInRegistrationOrder) {
  RunLoop loop;
  Completer<void> signal;
  std::vector<int> order;
  auto a = record(signal.future(), 1, order);
  auto b = record(signal.future(), 2, order);
  auto c = record(signal.future(), 3, order);
  signal.complete();
  EXPECT_TRUE(order.empty());
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Future, AwaitingASettledResultStillResumesOnTheLoop) {
  RunLoop loop;
  std::vector<int> order;
  auto done = record(Future<void>::ready(), 7, order);
  EXPECT_TRUE(order.empty());
  loop.run(done);
  EXPECT_EQ(order, std::vector<int>{7});
}

Future<int> fails() {
  // This await puts the throw on a later loop turn, after the caller already holds the future or
  // has dropped it.
  co_await Future<void>::ready();
  throw std::runtime_error("boom");
}

Future<int> passesOn() {
  int v = co_await fails();
  co_return v;
}

TEST(Future, ErrorsTravelAsExceptionsThroughAwaits) {
  RunLoop loop;
  auto f = passesOn();
  EXPECT_THROW(
      {
        try {
          loop.run(f);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "boom");
          throw;
        }
      },
      std::runtime_error);
}

TEST(Future, UnobservedFailureGoesToTheHook) {
  std::vector<std::string> seen;
  auto previous = setUnhandledErrorHook([&seen](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) { seen.emplace_back(e.what()); }
  });
  {
    RunLoop loop;
    fails();  // result dropped at once
    loop.runUntilIdle();
  }
  {
    RunLoop loop;
    // Here the future is kept and run rethrows the error, so the hook must stay silent: seen ends
    // with one "boom", not two.
    auto observed = fails();
    EXPECT_THROW(loop.run(observed), std::runtime_error);
  }
  setUnhandledErrorHook(previous);
  EXPECT_EQ(seen, std::vector<std::string>{"boom"});
}

TEST(Future, AbandonedCompleterFailsItsAwaiters) {
  RunLoop loop;
  std::vector<int> order;
  Future<void> waiting;
  {
    // The completer dies at the end of this block without completing, which settles the waiting
    // future with an error.
    Completer<void> signal;
    waiting = record(signal.future(), 1, order);
  }
  EXPECT_THROW(loop.run(waiting), std::logic_error);
  EXPECT_TRUE(order.empty());
}

TEST(Future, RunFailsWhenTheLoopRunsDry) {
  RunLoop loop;
  Completer<int> never;
  // The completer is still alive, so the error comes from the loop having nothing left to run
  // while the future is pending.
  EXPECT_THROW(loop.run(never.future()), std::logic_error);
}

TEST(Future, MoveOnlyValues) {
  RunLoop loop;
  Completer<std::unique_ptr<int>> source;
  source.complete(std::make_unique<int>(5));
  auto value = loop.run(source.future());
  EXPECT_EQ(*value, 5);
}

}  // namespace
}  // namespace tesk
