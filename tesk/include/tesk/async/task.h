#pragma once

// Task: a callable posted to an event loop, run once. Unlike std::function
// it is move-only, so a callable that owns something (a shared_ptr, a
// future) is kept inside the task itself rather than on the heap; only a
// callable larger than the task's inline room, or one that may throw when
// moved, gets a block of its own, from the recycled memory.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "tesk/async/recycled_memory.h"

namespace tesk {

class Task {
 public:
  Task() noexcept = default;
  Task(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor): as std::function

  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Task> &&
           !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
           std::is_invocable_v<std::remove_cvref_t<F>&>)
      Task(F&& callable) {  // NOLINT(google-explicit-constructor): as std::function
    using Callable = std::remove_cvref_t<F>;
    if constexpr (kInline<Callable>) {
      ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(callable));
    } else {
      static_assert(alignof(Callable) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                    "over-aligned callables are not supported");
      void* block = detail::allocateRecycled(sizeof(Callable));
      try {
        *reinterpret_cast<Callable**>(storage_) = ::new (block) Callable(std::forward<F>(callable));
      } catch (...) {
        detail::freeRecycled(block, sizeof(Callable));
        throw;
      }
    }
    ops_ = &kOps<Callable>;
  }

  Task(Task&& other) noexcept : ops_(std::exchange(other.ops_, nullptr)) {
    if (ops_ != nullptr) ops_->relocate(other.storage_, storage_);
  }
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      ops_ = std::exchange(other.ops_, nullptr);
      if (ops_ != nullptr) ops_->relocate(other.storage_, storage_);
    }
    return *this;
  }
  Task& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }

  // Calls the callable; the task must hold one.
  void operator()() { ops_->call(storage_); }

 private:
  static constexpr std::size_t kInlineSize = 3 * sizeof(void*);

  template <typename F>
  static constexpr bool kInline = sizeof(F) <= kInlineSize &&
                                  alignof(F) <= alignof(void*) && std::is_nothrow_move_constructible_v<F>;

  struct Ops {
    void (*call)(void* storage);
    // Moves the callable from one task's storage to another's and ends it
    // in the first.
    void (*relocate)(void* from, void* to) noexcept;
    void (*destroy)(void* storage) noexcept;
  };

  template <typename F>
  static constexpr Ops kOps = [] {
    if constexpr (kInline<F>) {
      return Ops{
          [](void* storage) { (*std::launder(static_cast<F*>(storage)))(); },
          [](void* from, void* to) noexcept {
            F* source = std::launder(static_cast<F*>(from));
            ::new (to) F(std::move(*source));
            source->~F();
          },
          [](void* storage) noexcept { std::launder(static_cast<F*>(storage))->~F(); },
      };
    } else {
      return Ops{
          [](void* storage) { (**static_cast<F**>(storage))(); },
          [](void* from, void* to) noexcept { *static_cast<F**>(to) = *static_cast<F**>(from); },
          [](void* storage) noexcept {
            F* callable = *static_cast<F**>(storage);
            callable->~F();
            detail::freeRecycled(callable, sizeof(F));
          },
      };
    }
  }();

  void reset() noexcept {
    if (ops_ != nullptr) std::exchange(ops_, nullptr)->destroy(storage_);
  }

  alignas(void*) unsigned char storage_[kInlineSize];
  const Ops* ops_ = nullptr;
};

}  // namespace tesk
