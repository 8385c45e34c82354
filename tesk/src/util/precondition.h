#pragma once

// TESK_PRECONDITION(condition): checks, in debug and sanitizer builds, a
// precondition that a function's comment states and its callers keep. A
// broken one ends the process at once with the condition and its place,
// before it turns into a wrong result or memory damage somewhere else. In
// release builds (NDEBUG) the check is compiled out and the condition is
// not evaluated: preconditions are the caller's to keep, and checking them
// is not part of the behaviour.

#include <cstdio>
#include <cstdlib>

namespace tesk::detail {

[[noreturn]] inline void failPrecondition(const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tesk::detail

#ifdef NDEBUG
#define TESK_PRECONDITION(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define TESK_PRECONDITION(condition)                   \
  (static_cast<bool>(condition) ? static_cast<void>(0) \
                                : ::tesk::detail::failPrecondition(#condition, __FILE__, __LINE__))
#endif
