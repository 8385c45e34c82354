#pragma once

// Runs one blocking file operation as a task on an event loop and settles a
// Future with its result (or its exception) there. The caller never sees
// the operation run inside its own call.

#include <exception>
#include <type_traits>
#include <utility>

#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"

namespace tesk::detail {

template <typename F>
auto runFileTask(EventLoop& loop, F work) -> Future<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  // The operation and its completer travel inside the posted task.
  Completer<T> completer;
  Future<T> result = completer.future();
  loop.post([work = std::move(work), completer = std::move(completer)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        completer.complete();
      } else {
        completer.complete(work());
      }
    } catch (...) { completer.completeError(std::current_exception()); }
  });
  return result;
}

}  // namespace tesk::detail
