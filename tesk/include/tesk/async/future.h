#pragma once

// Future<T> and Completer<T>: the engine's asynchronous results.
//
// A coroutine returning Future<T> starts eagerly: the code before its first
// co_await runs inside the call. Awaiting always suspends and resumes on the
// current EventLoop on a later turn, never on the stack of whoever settled
// the awaited result; continuations run in the order they were registered.
// The engine's own coroutines may instead await `future.direct()` where
// nothing may run between the settling of a result and their resumption:
// they resume on the stack of whoever settles it, still on a later turn
// than the await.
// Errors travel as exceptions. A failure that nobody observes (by awaiting
// it or calling get()) goes to the unhandled-error hook when the last
// reference to the result is dropped.
//
// GCC 12 destroys the captures of a lambda written inside a co_await
// expression twice. Build such a lambda in a named local first and pass
// that; never write `co_await f([x] { ... })`.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "tesk/async/event_loop.h"
#include "tesk/async/recycled_memory.h"

namespace tesk {

template <typename T>
class Future;
template <typename T>
class Completer;

namespace detail {

class StateBase {
 public:
  explicit StateBase(EventLoop* loop) noexcept : loop_(loop) {}
  StateBase(const StateBase&) = delete;
  StateBase& operator=(const StateBase&) = delete;
  ~StateBase() {
    if (error_ && !observed_) reportUnhandledError(error_);
  }

  bool settled() const noexcept { return settled_; }
  bool hasError() const noexcept { return settled_ && error_ != nullptr; }
  const std::exception_ptr& error() const noexcept { return error_; }
  void markObserved() noexcept { observed_ = true; }

  // Runs `task` on the loop once the state is settled (on a later turn even
  // when it is settled already).
  void whenSettled(EventLoop::Task task) {
    if (settled_) {
      loop().post(std::move(task));
    } else if (!firstWaiter_) {
      firstWaiter_ = std::move(task);
    } else {
      if (!waiters_) waiters_ = std::make_unique<std::vector<EventLoop::Task>>();
      waiters_->push_back(std::move(task));
    }
  }

  // Resumes `handle` inside the call that settles the state, after the
  // continuations registered with whenSettled() have been posted; on a
  // later turn when the state is settled already or already has such a
  // continuation. The settling code must be a task of the loop, or a
  // coroutine resumed from one, that touches nothing after settling which
  // the resumed coroutine could change under it.
  void whenSettledDirectly(std::coroutine_handle<> handle) {
    if (settled_ || direct_) {
      whenSettled([handle] { handle.resume(); });
    } else {
      direct_ = handle;
    }
  }

  void setError(std::exception_ptr error) {
    requireUnsettled();
    error_ = std::move(error);
    settle();
  }

 protected:
  void requireUnsettled() const {
    if (settled_) throw std::logic_error("asynchronous result settled twice");
  }

  void settle() {
    settled_ = true;
    if (firstWaiter_) {
      EventLoop& target = loop();
      EventLoop::Task first = std::move(firstWaiter_);
      firstWaiter_ = nullptr;
      std::unique_ptr<std::vector<EventLoop::Task>> waiters = std::move(waiters_);
      target.post(std::move(first));
      if (waiters) {
        for (auto& waiter : *waiters) target.post(std::move(waiter));
      }
    }
    if (direct_) std::exchange(direct_, nullptr).resume();
  }

 private:
  EventLoop& loop() {
    if (loop_ == nullptr) loop_ = EventLoop::current();
    if (loop_ == nullptr) throw std::logic_error("no event loop is current on this thread");
    return *loop_;
  }

  EventLoop* loop_;
  std::exception_ptr error_;
  // Continuations in registration order: almost every result has exactly
  // one, which is kept in the state itself.
  EventLoop::Task firstWaiter_;
  std::unique_ptr<std::vector<EventLoop::Task>> waiters_;
  // The one continuation resumed inside the settling call.
  std::coroutine_handle<> direct_;
  bool settled_ = false;
  bool observed_ = false;
};

template <typename T>
class State : public StateBase {
 public:
  using StateBase::StateBase;

  template <typename U>
  void setValue(U&& value) {
    requireUnsettled();
    value_.emplace(std::forward<U>(value));
    settle();
  }

  // The value, or the error rethrown. Marks the result as observed.
  T get() {
    markObserved();
    if (error()) std::rethrow_exception(error());
    if constexpr (std::is_copy_constructible_v<T>) {
      return *value_;
    } else {
      return std::move(*value_);
    }
  }

  const T* peek() const noexcept { return value_ ? &*value_ : nullptr; }

 private:
  std::optional<T> value_;
};

template <>
class State<void> : public StateBase {
 public:
  using StateBase::StateBase;

  void setValue() {
    requireUnsettled();
    settle();
  }

  void get() {
    markObserved();
    if (error()) std::rethrow_exception(error());
  }
};

// A fresh, unsettled state on recycled memory, resuming on the current loop.
template <typename T>
std::shared_ptr<State<T>> makeState() {
  return std::allocate_shared<State<T>>(RecyclingAllocator<State<T>>(), EventLoop::current());
}

// Coroutine frames come from recycled memory (through RecycledObject).
template <typename T>
class PromiseBase : public RecycledObject {
 public:
  Future<T> get_return_object();
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state_->setError(std::current_exception()); }

 protected:
  std::shared_ptr<State<T>> state_ = makeState<T>();
};

template <typename T>
class Promise : public PromiseBase<T> {
 public:
  template <typename U = T>
  void return_value(U&& value) {
    this->state_->setValue(std::forward<U>(value));
  }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  void return_void() { state_->setValue(); }
};

}  // namespace detail

template <typename T>
class Future {
 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Future() = default;
  explicit Future(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

  // An already settled result.
  template <typename U = T>
  requires(!std::is_void_v<U>) static Future ready(U value) {
    auto state = detail::makeState<T>();
    state->setValue(std::move(value));
    return Future(std::move(state));
  }
  static Future ready() requires std::is_void_v<T> {
    auto state = detail::makeState<T>();
    state->setValue();
    return Future(std::move(state));
  }
  static Future failed(std::exception_ptr error) {
    auto state = detail::makeState<T>();
    state->setError(std::move(error));
    return Future(std::move(state));
  }

  bool valid() const noexcept { return state_ != nullptr; }
  bool isReady() const noexcept { return state_ && state_->settled(); }
  bool hasError() const noexcept { return state_ && state_->hasError(); }
  std::exception_ptr error() const noexcept { return state_ ? state_->error() : nullptr; }

  // The settled value, or the error it settled with rethrown. Throws
  // std::logic_error when the result has not settled yet.
  T get() const {
    requireReady();
    return state_->get();
  }

  // Runs `callback` on the event loop after the result settles. It does not
  // count as observing an error: the callback should call get() or error().
  void onSettled(EventLoop::Task callback) const { state_->whenSettled(std::move(callback)); }

  // Marks a failure as handled without looking at it.
  void ignoreError() const noexcept {
    if (state_) state_->markObserved();
  }

  auto operator co_await() const noexcept {
    struct Awaiter {
      std::shared_ptr<detail::State<T>> state;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> handle) {
        state->whenSettled([handle] { handle.resume(); });
      }
      T await_resume() { return state->get(); }
    };
    return Awaiter{state_};
  }

  // Awaits the result, resuming inside the call that settles it (see
  // StateBase::whenSettledDirectly), for the engine's own continuations.
  auto direct() const noexcept {
    struct Awaiter {
      std::shared_ptr<detail::State<T>> state;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> handle) { state->whenSettledDirectly(handle); }
      T await_resume() { return state->get(); }
    };
    return Awaiter{state_};
  }

 private:
  void requireReady() const {
    if (!isReady()) throw std::logic_error("asynchronous result is not settled yet");
  }

  std::shared_ptr<detail::State<T>> state_;
};

template <typename T>
Future<T> detail::PromiseBase<T>::get_return_object() {
  return Future<T>(state_);
}

// A result completed by hand. Any number of awaiters may wait for it.
// Destroying an uncompleted completer fails its result.
template <typename T>
class Completer {
 public:
  Completer() : state_(detail::makeState<T>()) {}
  Completer(Completer&&) noexcept = default;
  Completer& operator=(Completer&& other) noexcept {
    if (this != &other) {
      abandon();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Completer(const Completer&) = delete;
  Completer& operator=(const Completer&) = delete;
  ~Completer() { abandon(); }

  Future<T> future() const { return Future<T>(state_); }
  bool isCompleted() const noexcept { return state_->settled(); }

  template <typename U = T>
  requires(!std::is_void_v<U>) void complete(U value) { state_->setValue(std::move(value)); }
  void complete() requires std::is_void_v<T> { state_->setValue(); }
  void completeError(std::exception_ptr error) { state_->setError(std::move(error)); }

 private:
  void abandon() noexcept {
    if (!state_ || state_->settled()) return;
    try {
      state_->setError(std::make_exception_ptr(std::logic_error("asynchronous result abandoned")));
    } catch (...) {}
    state_->markObserved();
  }

  std::shared_ptr<detail::State<T>> state_;
};

template <typename T>
T RunLoop::run(Future<T> future) {
  while (!future.isReady()) {
    if (!runOne()) throw std::logic_error("the event loop ran dry before the result settled");
  }
  return future.get();
}

}  // namespace tesk
