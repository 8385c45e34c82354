#pragma once

// Puts the asynchronous operations of one file backend into a fixed order.
// Write-side tasks (appends) run one at a time in the order they were
// queued; a combined task (compaction, close) runs alone, after every task
// queued before it on either side and before every task queued after it.
// The order is fixed when a task is queued, not when it starts. A failing
// task does not stop the queue: its error goes only to its own caller.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "async/future.h"

namespace tesk {

class ReadWriteSync {
 public:
  ReadWriteSync() : readTail(Future<void>::ready()), writeTail(Future<void>::ready()) {}
  ReadWriteSync(const ReadWriteSync&) = delete;
  ReadWriteSync& operator=(const ReadWriteSync&) = delete;

  // Runs `task` after the last task queued on the write side has finished;
  // settles with the task's value or error, unchanged. The task object is
  // kept until its result has settled, so a coroutine lambda may use its
  // captures for its whole run.
  template <typename T>
  Future<T> syncWrite(std::function<Future<T>()> task) {
    Future<void> predecessor = std::exchange(writeTail, Future<void>());
    Completer<void> signal;
    writeTail = signal.future();
    return _run<T>(Future<void>::ready(), std::move(predecessor), std::move(signal),
                   std::move(task));
  }

  // Runs `task` after the last task queued on each side has finished; every
  // task queued after it, on either side, waits for it.
  template <typename T>
  Future<T> syncReadWrite(std::function<Future<T>()> task) {
    Future<void> readPredecessor = std::exchange(readTail, Future<void>());
    Future<void> writePredecessor = std::exchange(writeTail, Future<void>());
    Completer<void> signal;
    readTail = signal.future();
    writeTail = signal.future();
    return _run<T>(std::move(readPredecessor), std::move(writePredecessor), std::move(signal),
                   std::move(task));
  }

 private:
  // The completion signals of the last task queued on each side. A signal
  // carries no value. A waiting task holds only its predecessors' signals,
  // and a finished task leaves nothing behind but its own completed signal
  // (dropped when the next task starts), so a long run of tasks keeps no
  // chain of finished ones alive.
  Future<void> readTail;
  Future<void> writeTail;

  // Waits until both predecessors have completed.
  static Future<void> _waitForTurn(Future<void> readPredecessor, Future<void> writePredecessor) {
    // A signal fails only when its completer is dropped unfinished (the loop
    // is being torn down); the turn has come either way.
    try {
      co_await readPredecessor;
    } catch (...) {
    }
    try {
      co_await writePredecessor;
    } catch (...) {
    }
  }

  template <typename T>
  static Future<T> _start(const std::function<Future<T>()>& task) {
    Future<T> result = task();
    if (!result.valid()) throw std::logic_error("ReadWriteSync: a task returned no result");
    return result;
  }

  template <typename T>
    requires(!std::is_void_v<T>)
  static Future<T> _run(Future<void> readPredecessor, Future<void> writePredecessor,
                        Completer<void> signal, std::function<Future<T>()> task) {
    co_await _waitForTurn(std::move(readPredecessor), std::move(writePredecessor));
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await _start(task));
    } catch (...) {
      error = std::current_exception();
    }
    // The task is over: let the next one start, then pass the result on.
    signal.complete();
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
  }

  template <typename T>
    requires std::is_void_v<T>
  static Future<T> _run(Future<void> readPredecessor, Future<void> writePredecessor,
                        Completer<void> signal, std::function<Future<T>()> task) {
    co_await _waitForTurn(std::move(readPredecessor), std::move(writePredecessor));
    std::exception_ptr error;
    try {
      co_await _start(task);
    } catch (...) {
      error = std::current_exception();
    }
    signal.complete();
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace tesk
