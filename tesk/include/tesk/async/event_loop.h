#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "tesk/async/task.h"

namespace tesk {

// Where asynchronous work of the engine continues. Every continuation of a
// Future and every completion of a file operation is posted here and runs on
// a later turn, never on the stack of the code that caused it.
class EventLoop {
 public:
  using Task = ::tesk::Task;

  virtual ~EventLoop() = default;

  // Queues a task; tasks run one at a time in the order they were posted.
  // May be called from any thread.
  virtual void post(Task task) = 0;

  // The loop that coroutines and completers of this thread resume on. It is
  // set explicitly by whoever owns the thread (a RunLoop while it lives, the
  // application's adapter at start-up).
  static EventLoop* current() noexcept;
  static void setCurrent(EventLoop* loop) noexcept;
};

// Makes a loop the current one for the lifetime of the scope.
class CurrentLoopScope {
 public:
  explicit CurrentLoopScope(EventLoop& loop) : previous_(EventLoop::current()) {
    EventLoop::setCurrent(&loop);
  }
  ~CurrentLoopScope() { EventLoop::setCurrent(previous_); }
  CurrentLoopScope(const CurrentLoopScope&) = delete;
  CurrentLoopScope& operator=(const CurrentLoopScope&) = delete;

 private:
  EventLoop* previous_;
};

template <typename T>
class Future;

// A plain run loop for tests and tools. It becomes the current loop of its
// thread while it lives (restoring the previous one when destroyed).
class RunLoop : public EventLoop {
 public:
  RunLoop();
  ~RunLoop() override;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  void post(Task task) override;

  // Runs one queued task; false when the queue was empty.
  bool runOne();
  // Runs tasks until the queue is empty.
  void runUntilIdle();
  // Runs tasks until the future settles, then returns its value or rethrows
  // its error. Fails with std::logic_error when the loop runs dry first
  // (the future could never settle).
  template <typename T>
  T run(Future<T> future);

  std::size_t pending() const;

 private:
  bool runOneLocked(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  // Queued tasks from index head_ on. Room for the next task is made after
  // each post, where a failure to make it harms nobody: a post that finds
  // no room would have to fail, and the result it was to settle would
  // never reach its waiter.
  std::vector<Task> tasks_;
  std::size_t head_ = 0;
  EventLoop* previous_;
};

// Receives every failure of a Future that nobody observed. The default
// writes one line to standard error. Returns the previous hook.
using UnhandledErrorHook = std::function<void(std::exception_ptr)>;
UnhandledErrorHook setUnhandledErrorHook(UnhandledErrorHook hook);
void reportUnhandledError(std::exception_ptr error) noexcept;

}  // namespace tesk
