/*
 * Keeps one heap object per thread in a fiber-local slot. ThreadSlot registers the callback that
 * deletes it, set hands the object over, and get finds it again on the same thread.
 */
#include <system_error>

#include "platform/thread_object.h"
#include "platform/windows_include.h"

namespace tesk {

namespace {

void WINAPI destroyThreadObject(void* object) { delete static_cast<ThreadObjectBase*>(object); }

[[noreturn]] void raiseLastError(const char* what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

}  // namespace

ThreadSlot::ThreadSlot() : index_(::FlsAlloc(&destroyThreadObject)) {
  if (index_ == FLS_OUT_OF_INDEXES) raiseLastError("FlsAlloc");
}

ThreadObjectBase* ThreadSlot::get() const noexcept {
  return static_cast<ThreadObjectBase*>(::FlsGetValue(index_));
}

void ThreadSlot::set(std::unique_ptr<ThreadObjectBase> object) const {
  if (!::FlsSetValue(index_, object.get())) raiseLastError("FlsSetValue");
  // Given up only once the slot holds the pointer; if storing it fails, the unique_ptr still
  // destroys the object.
  object.release();
}

}  // namespace tesk
