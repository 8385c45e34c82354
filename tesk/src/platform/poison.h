#pragma once

// Marks memory that a pool holds but nobody may touch (free slots, parts
// of a block not handed out yet) so that AddressSanitizer reports a use of
// it; without the sanitizer these do nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TESK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESK_POOL_ASAN 1
#endif
#endif
#ifdef TESK_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tesk::detail {

inline void poisonMemory([[maybe_unused]] void* p, [[maybe_unused]] std::size_t size) noexcept {
#ifdef TESK_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(p, size);
#endif
}

inline void unpoisonMemory([[maybe_unused]] void* p, [[maybe_unused]] std::size_t size) noexcept {
#ifdef TESK_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
}

}  // namespace tesk::detail
