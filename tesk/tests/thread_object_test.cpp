#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/thread_object.h"

#ifdef _WIN32
#include "platform/windows_include.h"
#endif

namespace tesk {
namespace {

// Counts how its instances end: a destructor that runs on freed or reused
// storage finds the pattern changed.
struct Tracked {
  static constexpr std::uint64_t kPattern = 0x5DEECE66DA3B1C07;
  static inline std::atomic<int> made{0};
  static inline std::atomic<int> endedIntact{0};
  static inline std::atomic<int> endedDamaged{0};

  Tracked() {
    pattern.fill(kPattern);
    ++made;
  }
  ~Tracked() {
    const bool intact =
        std::all_of(pattern.begin(), pattern.end(), [](std::uint64_t v) { return v == kPattern; });
    ++(intact ? endedIntact : endedDamaged);
  }

  std::array<std::uint64_t, 64> pattern{};
};

// Uses the thread's object the way the engine does: several times, with
// heap work in between that would reuse storage freed too early.
void useThreadObject(std::atomic<int>& sameEachTime) {
  Tracked* first = &threadObject<Tracked>();
  for (int i = 0; i < 100; ++i) {
    std::vector<char> churn(static_cast<std::size_t>(64 + i * 8), 'x');
    if (&threadObject<Tracked>() != first) return;
  }
  ++sameEachTime;
}

void onStdThread(const std::function<void()>& work) { std::thread(work).join(); }

#ifdef _WIN32
DWORD WINAPI runWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

// A thread of the system's own, as a GUI framework's worker threads are.
void onSystemThread(const std::function<void()>& work) {
  HANDLE thread = ::CreateThread(nullptr, 0, &runWork, const_cast<std::function<void()>*>(&work), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
}
#endif

// Each thread gets one object of its own, the same on every use, and it is
// destroyed intact when the thread ends, whatever made the thread.
TEST(ThreadObject, EachThreadHasOneObjectDestroyedIntactWhenItEnds) {
  struct Kind {
    const char* name;
    void (*run)(const std::function<void()>&);
  };
  const std::vector<Kind> kinds = {
      {"std::thread", &onStdThread},
#ifdef _WIN32
      {"a system thread", &onSystemThread},
#endif
  };
  constexpr int kThreads = 50;
  for (const Kind& kind : kinds) {
    Tracked::made = Tracked::endedIntact = Tracked::endedDamaged = 0;
    std::atomic<int> sameEachTime{0};
    for (int i = 0; i < kThreads; ++i) kind.run([&] { useThreadObject(sameEachTime); });
    EXPECT_EQ(sameEachTime, kThreads) << kind.name;
    EXPECT_EQ(Tracked::made, kThreads) << kind.name;
    EXPECT_EQ(Tracked::endedIntact, kThreads) << kind.name;
    EXPECT_EQ(Tracked::endedDamaged, 0) << kind.name;
  }
}

}  // namespace
}  // namespace tesk
