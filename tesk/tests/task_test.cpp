#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tesk/async/recycled_memory.h"
#include "tesk/async/task.h"

namespace tesk {
namespace {

// Counts the callables alive, so that a leaked or twice-destroyed one shows.
struct Alive {
  static inline int count = 0;
  Alive() { ++count; }
  Alive(const Alive&) { ++count; }
  Alive(Alive&&) noexcept { ++count; }
  ~Alive() { --count; }
};

struct ThrowingMove {
  ThrowingMove() = default;
  ThrowingMove(const ThrowingMove&) = default;
  ThrowingMove(ThrowingMove&&) noexcept(false) {}
};

// Builds a task whose callable adds `add` to `*sum`; the kinds differ in
// where the task keeps the callable.
using TaskMaker = std::function<Task(int* sum, int add)>;

struct CallableCase {
  const char* name;
  TaskMaker make;
};

const CallableCase kCallables[] = {
    {"plain pointer and int",
     [](int* sum, int add) { return Task([sum, add, alive = Alive()] { *sum += add; }); }},
    {"owning a shared_ptr",
     [](int* sum, int add) {
       auto owned = std::make_shared<int>(add);
       return Task([sum, owned, alive = Alive()] { *sum += *owned; });
     }},
    {"larger than the inline room",
     [](int* sum, int add) {
       std::array<int, 16> spread{};
       spread[15] = add;
       return Task([sum, spread, alive = Alive()] { *sum += spread[15]; });
     }},
    {"throwing move",
     [](int* sum, int add) {
       return Task([sum, add, alive = Alive(), t = ThrowingMove()] { *sum += add; });
     }},
    {"a string that spills",
     [](int* sum, int add) {
       std::string text(100, 'x');
       return Task([sum, add, text, alive = Alive()] { *sum += add + static_cast<int>(text.size()) - 100; });
     }},
};

TEST(Task, KeepsItsCallableThroughMovesAndEndsItOnce) {
  for (const CallableCase& c : kCallables) {
    SCOPED_TRACE(c.name);
    int sum = 0;
    {
      Task first = c.make(&sum, 7);
      EXPECT_EQ(Alive::count, 1);
      Task second(std::move(first));
      EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from task is empty
      Task third;
      third = std::move(second);
      ASSERT_TRUE(third);
      third();
      third();
      EXPECT_EQ(sum, 14);
      EXPECT_EQ(Alive::count, 1);

      // Tasks in a growing container are moved around by it.
      std::vector<Task> queue;
      for (int i = 0; i < 40; ++i) queue.push_back(c.make(&sum, 1));
      EXPECT_EQ(Alive::count, 41);
      for (Task& task : queue) task();
      EXPECT_EQ(sum, 54);

      third = nullptr;
      EXPECT_FALSE(third);
      EXPECT_EQ(Alive::count, 40);
      queue.front() = c.make(&sum, 1);
      EXPECT_EQ(Alive::count, 40);
    }
    EXPECT_EQ(Alive::count, 0);
  }
}

TEST(Task, ACallableThatThrowsLeavesTheTaskUsable) {
  int calls = 0;
  Task task([&calls] {
    if (++calls == 1) throw std::runtime_error("first call fails");
  });
  EXPECT_THROW(task(), std::runtime_error);
  EXPECT_NO_THROW(task());
  EXPECT_EQ(calls, 2);
}

// Fills a block with a pattern of its own, so that two live blocks that
// overlap, or one too small for its size, show as a changed pattern.
void fill(void* block, std::size_t size, std::uint8_t seed) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
}
bool intact(const void* block, std::size_t size, std::uint8_t seed) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(seed + i)) return false;
  }
  return true;
}

struct Block {
  void* memory;
  std::size_t size;
  std::uint8_t seed;
};

TEST(RecycledMemory, LiveBlocksOfEverySizeKeepTheirBytes) {
  // Every size up to past the largest recycled one, so that each class and
  // its edges are met; blocks are freed and taken again in between.
  std::vector<Block> live;
  std::uint8_t seed = 0;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size = 1; size <= detail::kLargestRecycledBlock + 40; size += 7) {
      Block block{detail::allocateRecycled(size), size, ++seed};
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.memory) % alignof(std::max_align_t), 0u);
      fill(block.memory, size, block.seed);
      live.push_back(block);
    }
    // Free every other block: the next round takes them again.
    std::vector<Block> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      ASSERT_TRUE(intact(live[i].memory, live[i].size, live[i].seed)) << "size " << live[i].size;
      if (i % 2 == 0) {
        detail::freeRecycled(live[i].memory, live[i].size);
      } else {
        kept.push_back(live[i]);
      }
    }
    live = std::move(kept);
  }
  for (const Block& block : live) {
    EXPECT_TRUE(intact(block.memory, block.size, block.seed)) << "size " << block.size;
    detail::freeRecycled(block.memory, block.size);
  }
}

TEST(RecycledMemory, BlocksFreedOnAnotherThreadThatThenEnds) {
  // Allocated here, freed on threads that keep them on their own lists and
  // then end; the lists go back to the heap (the leak checkers watch this),
  // and this thread's blocks stay sound.
  for (int thread = 0; thread < 4; ++thread) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < 200; ++i) {
      const std::size_t size = 8 + (i % 60) * 8;
      blocks.push_back({detail::allocateRecycled(size), size, static_cast<std::uint8_t>(i)});
      fill(blocks.back().memory, size, blocks.back().seed);
    }
    std::thread([&blocks] {
      for (const Block& block : blocks) detail::freeRecycled(block.memory, block.size);
      // The freeing thread uses its lists too, before it ends.
      void* own = detail::allocateRecycled(64);
      fill(own, 64, 1);
      detail::freeRecycled(own, 64);
    }).join();
  }
  void* after = detail::allocateRecycled(100);
  fill(after, 100, 9);
  EXPECT_TRUE(intact(after, 100, 9));
  detail::freeRecycled(after, 100);
}

}  // namespace
}  // namespace tesk
