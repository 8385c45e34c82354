#pragma once

// Puts the asynchronous operations of one file backend into a fixed order.
// Write-side tasks (appends) run one at a time in the order they were
// queued; a combined task (compaction, close) runs alone, after every task
// queued before it on either side and before every task queued after it.
// The order is fixed when a task is queued, not when it starts. A failing
// task does not stop the queue: its error goes only to its own caller.
//
// Nothing is ever queued on the read side alone (a box keeps its values in
// memory and never reads single values back), so both kinds of task end up
// strictly one after another in the order they were queued. The tasks are
// therefore kept in one queue: a waiting task is only its callable and its
// caller's result, and it is started when the task before it has settled.
// A task always starts on a later turn than the call that queued it.

#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/async/recycled_memory.h"

namespace tesk {

class ReadWriteSync {
 public:
  ReadWriteSync() : queue_(std::make_shared<Queue>()) {}
  ReadWriteSync(const ReadWriteSync&) = delete;
  ReadWriteSync& operator=(const ReadWriteSync&) = delete;

  // Runs `task` after the last task queued on the write side has finished;
  // settles with the task's value or error, unchanged. `task` is any
  // callable returning Future<T>; it is kept until its result has settled,
  // so a coroutine lambda may use its captures for its whole run. T is
  // deduced from the task's result or given explicitly.
  template <typename T, typename Task>
  Future<T> syncWrite(Task task) {
    return _enqueue<T, Task>(std::move(task));
  }
  template <typename Task>
  auto syncWrite(Task task) -> std::invoke_result_t<Task&> {
    return _enqueue<typename std::invoke_result_t<Task&>::value_type, Task>(std::move(task));
  }

  // Runs `task` after the last task queued on each side has finished; every
  // task queued after it, on either side, waits for it.
  template <typename T, typename Task>
  Future<T> syncReadWrite(Task task) {
    return _enqueue<T, Task>(std::move(task));
  }
  template <typename Task>
  auto syncReadWrite(Task task) -> std::invoke_result_t<Task&> {
    return _enqueue<typename std::invoke_result_t<Task&>::value_type, Task>(std::move(task));
  }

 private:
  struct Queue;

  // One queued task with its caller's result.
  class Job : public detail::RecycledObject {
   public:
    virtual ~Job() = default;
    // Calls the task. Once the task's result has settled and has been handed
    // to the caller, on a later turn, `queue` starts its next task.
    virtual void start(std::shared_ptr<Queue> queue) = 0;
  };

  template <typename T, typename Task>
  class TypedJob final : public Job {
   public:
    explicit TypedJob(Task task) : task_(std::move(task)) {}
    Future<T> result() const { return result_.future(); }

    void start(std::shared_ptr<Queue> queue) override {
      // Kept here rather than in the continuations, which then fit the
      // loop's task without an allocation of their own.
      queue_ = std::move(queue);
      try {
        running_ = task_();
        if (!running_.valid()) throw std::logic_error("ReadWriteSync: a task returned no result");
      } catch (...) {
        result_.completeError(std::current_exception());
        _currentLoop().post([this] { _startNext(); });
        return;
      }
      running_.onSettled([this] {
        _handOver();
        _startNext();
      });
    }

   private:
    void _startNext() {
      // Starting the next task destroys this job: the queue is taken out of
      // it first.
      std::shared_ptr<Queue> queue = std::move(queue_);
      queue->startNext();
    }

    void _handOver() {
      if (result_.isCompleted()) return;
      try {
        if constexpr (std::is_void_v<T>) {
          running_.get();
          result_.complete();
        } else {
          result_.complete(running_.get());
        }
      } catch (...) { result_.completeError(std::current_exception()); }
    }

    Task task_;
    Completer<T> result_;
    Future<T> running_;
    std::shared_ptr<Queue> queue_;
  };

  struct Queue : std::enable_shared_from_this<Queue> {
    std::deque<std::unique_ptr<Job>> waiting;
    std::unique_ptr<Job> running;
    // Set while a task runs or is about to start: the queue then lives at
    // least until it has settled, even when its ReadWriteSync is gone.
    std::shared_ptr<Queue> active;

    void startNext() {
      running.reset();
      if (waiting.empty()) {
        // May destroy the queue, when it goes out of scope: nothing is
        // touched after that.
        std::shared_ptr<Queue> last = std::move(active);
        return;
      }
      running = std::move(waiting.front());
      waiting.pop_front();
      running->start(shared_from_this());
    }
  };

  static EventLoop& _currentLoop() {
    EventLoop* loop = EventLoop::current();
    if (loop == nullptr) throw std::logic_error("no event loop is current on this thread");
    return *loop;
  }

  template <typename T, typename Task>
  Future<T> _enqueue(Task task) {
    auto job = std::make_unique<TypedJob<T, Task>>(std::move(task));
    Future<T> result = job->result();
    if (!queue_->active) {
      // The posted task holds the queue by a plain pointer, small enough for
      // the loop's task to need no allocation; `active` keeps it alive.
      _currentLoop().post([queue = queue_.get()] { queue->startNext(); });
      queue_->active = queue_;
    }
    queue_->waiting.push_back(std::move(job));
    return result;
  }

  std::shared_ptr<Queue> queue_;
};

}  // namespace tesk
