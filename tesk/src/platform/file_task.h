#pragma once

// Runs one blocking file operation as a task on an event loop and settles a
// Future with its result (or its exception) there. The caller never sees
// the operation run inside its own call.

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "async/event_loop.h"
#include "async/future.h"

namespace tesk::detail {

template <typename F>
auto runFileTask(EventLoop& loop, F work) -> Future<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  // The loop's tasks are copyable std::functions: the operation and its
  // completer travel in one shared block, which keeps the posted task
  // small enough to need no allocation of its own.
  struct Operation {
    explicit Operation(F w) : work(std::move(w)) {}
    F work;
    Completer<T> completer;
  };
  auto operation = std::make_shared<Operation>(std::move(work));
  Future<T> result = operation->completer.future();
  loop.post([operation]() {
    try {
      if constexpr (std::is_void_v<T>) {
        operation->work();
        operation->completer.complete();
      } else {
        operation->completer.complete(operation->work());
      }
    } catch (...) {
      operation->completer.completeError(std::current_exception());
    }
  });
  return result;
}

}  // namespace tesk::detail
