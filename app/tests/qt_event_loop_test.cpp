/*
 * Checks that tasks posted to the event loop adapter take their place in Qt's own event queue:
 * after the post returns, in order, and with a throwing task not stopping the rest. The fixture
 * makes a new adapter the current loop for each test. Tasks and plain Qt events append to one log,
 * whose order the tests compare. No Qt main loop runs here, so delivery waits for turn().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/qt_event_loop.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"

namespace todo::testing {
namespace {

// Tasks on the adapter, interleaved with Qt's own queued events.
class QtEventLoopTest : public ::testing::Test {
 protected:
  // Qt allows one application object per process, so an existing one is reused. The arguments are
  // static because QCoreApplication keeps a reference to argc.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "todo_tests";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  void SetUp() override {
    loop_ = std::make_unique<QtEventLoop>(QCoreApplication::instance());
    scope_ = std::make_unique<tesk::CurrentLoopScope>(*loop_);
  }

  void TearDown() override {
    // Nothing queued may outlive the fixture it writes to.
    turn();
    // The scope was built on the loop, so it goes first.
    scope_.reset();
    loop_.reset();
  }

  // Delivers Qt's queued events until none are left, also those queued
  // while delivering.
  static void turn() {
    for (int round = 0; round < 10; ++round) QCoreApplication::sendPostedEvents();
  }

  void postQtEvent(const std::string& name) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this, name] { log.push_back(name); }, Qt::QueuedConnection);
  }

  std::vector<std::string> log;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<tesk::CurrentLoopScope> scope_;
};

using Log = std::vector<std::string>;

TEST_F(QtEventLoopTest, TasksRunOnALaterTurnInPostOrder) {
  for (int i = 1; i <= 3; ++i) loop_->post([this, i] { log.push_back("task " + std::to_string(i)); });
  EXPECT_TRUE(log.empty()) << "nothing runs inside post()";
  turn();
  EXPECT_EQ(log, (Log{"task 1", "task 2", "task 3"}));
}

// Task 1 queues the Qt event before it posts task 2; an adapter that drained its own tasks in one
// go would log task 2 first.
TEST_F(QtEventLoopTest, WhatATaskPostsWaitsBehindQtEventsAlreadyQueued) {
  loop_->post([this] {
    log.push_back("task 1");
    postQtEvent("qt event");
    loop_->post([this] { log.push_back("task 2"); });
  });
  turn();
  EXPECT_EQ(log, (Log{"task 1", "qt event", "task 2"}));
}

TEST_F(QtEventLoopTest, AThrowingTaskDoesNotStopTheOthers) {
  std::vector<std::string> reported;
  tesk::UnhandledErrorHook previous = tesk::setUnhandledErrorHook([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) { reported.push_back(e.what()); }
  });
  loop_->post([] { throw std::runtime_error("boom"); });
  loop_->post([this] { log.push_back("after"); });
  turn();
  loop_->post([this] { log.push_back("next batch"); });
  turn();
  // The hook writes to a local vector, so it must not stay installed after the test.
  tesk::setUnhandledErrorHook(std::move(previous));
  EXPECT_EQ(reported, (Log{"boom"}));
  EXPECT_EQ(log, (Log{"after", "next batch"}));
}

TEST_F(QtEventLoopTest, FuturesSettleThroughTheAdapter) {
  tesk::Completer<int> completer;
  // The future is a parameter, so it lives in the coroutine frame; a capture would die with the
  // temporary lambda while the coroutine still waits.
  tesk::Future<int> doubled = [](tesk::Future<int> input) -> tesk::Future<int> {
    co_return 2 * co_await input;
  }(completer.future());
  completer.complete(21);
  for (int i = 0; i < 10 && !doubled.isReady(); ++i) turn();
  ASSERT_TRUE(doubled.isReady());
  EXPECT_EQ(doubled.get(), 42);
}

}  // namespace
}  // namespace todo::testing
