#include "tesk/async/event_loop.h"

#include <cstdio>
#include <utility>

namespace tesk {

namespace {

thread_local EventLoop* currentLoop = nullptr;

void defaultHook(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled asynchronous error: %s\n", e.what());
  } catch (...) { std::fprintf(stderr, "Unhandled asynchronous error of unknown type\n"); }
}

UnhandledErrorHook& hookSlot() {
  static UnhandledErrorHook hook = defaultHook;
  return hook;
}

}  // namespace

EventLoop* EventLoop::current() noexcept { return currentLoop; }

void EventLoop::setCurrent(EventLoop* loop) noexcept { currentLoop = loop; }

RunLoop::RunLoop() : previous_(EventLoop::current()) {
  tasks_.reserve(64);
  EventLoop::setCurrent(this);
}

RunLoop::~RunLoop() {
  // Let queued continuations finish so that no coroutine frame is leaked.
  runUntilIdle();
  if (EventLoop::current() == this) EventLoop::setCurrent(previous_);
}

void RunLoop::post(Task task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (tasks_.size() == tasks_.capacity() && head_ != 0) {
    // The slots of tasks already run are taken back first.
    tasks_.erase(tasks_.begin(), tasks_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  tasks_.push_back(std::move(task));
  if (tasks_.size() == tasks_.capacity()) {
    try {
      tasks_.reserve(2 * tasks_.capacity());
    } catch (...) {
      // Tried again by the next post, which needs the room only then.
    }
  }
}

bool RunLoop::runOne() {
  std::unique_lock<std::mutex> lock(mutex_);
  return runOneLocked(lock);
}

bool RunLoop::runOneLocked(std::unique_lock<std::mutex>& lock) {
  if (head_ == tasks_.size()) return false;
  Task task = std::move(tasks_[head_]);
  if (++head_ == tasks_.size()) {
    tasks_.clear();
    head_ = 0;
  }
  lock.unlock();
  task();
  lock.lock();
  return true;
}

void RunLoop::runUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (runOneLocked(lock)) {}
}

std::size_t RunLoop::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size() - head_;
}

UnhandledErrorHook setUnhandledErrorHook(UnhandledErrorHook hook) {
  UnhandledErrorHook previous = std::move(hookSlot());
  hookSlot() = hook ? std::move(hook) : UnhandledErrorHook(defaultHook);
  return previous;
}

void reportUnhandledError(std::exception_ptr error) noexcept {
  try {
    hookSlot()(error);
  } catch (...) {
    // A hook that throws must not take the process down from a destructor.
  }
}

}  // namespace tesk
