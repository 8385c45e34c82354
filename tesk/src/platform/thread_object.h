#pragma once

// One object per thread, made on the thread's first use and destroyed on
// that thread when it ends.
//
// A thread_local object with a destructor does that everywhere but on
// Windows: there the MinGW-w64 runtime may free the object's storage
// before it runs the destructor at thread exit, which then works on freed
// memory (and heap corruption follows). On Windows the object is made on
// the heap and kept in fiber-local storage, whose callback Windows runs on
// each thread that set a value, as that thread ends.

#include <memory>

namespace tesk {

#ifdef _WIN32

// What a thread keeps in a slot: its object, destroyed through this base.
class ThreadObjectBase {
 public:
  virtual ~ThreadObjectBase() = default;
};

// A fiber-local storage index whose callback destroys the object a thread
// left in it. The index is never freed: it lives as long as the process.
class ThreadSlot {
 public:
  ThreadSlot();
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // Null until the calling thread sets an object, and again once that
  // object has been destroyed.
  ThreadObjectBase* get() const noexcept;
  // Takes the object over.
  void set(std::unique_ptr<ThreadObjectBase> object) const;

 private:
  unsigned long index_;
};

template <typename T>
T& threadObject() {
  struct Held final : ThreadObjectBase {
    T object;
  };
  static const ThreadSlot slot;
  if (ThreadObjectBase* held = slot.get()) return static_cast<Held*>(held)->object;
  auto held = std::make_unique<Held>();
  T& object = held->object;
  slot.set(std::move(held));
  return object;
}

#else

template <typename T>
T& threadObject() {
  thread_local T object;
  return object;
}

#endif

}  // namespace tesk
