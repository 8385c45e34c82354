// Counts what the engine spends per operation on one workload of the
// comparison: heap allocations, bytes allocated, tasks posted to the event
// loop (turns), write calls, and the time. Counts do not depend on the load
// of the machine, so they show a change where the timings of a busy machine
// cannot. Usage:
//
//   write_counts WORKLOAD [N] [--dir PATH]
//
// WORKLOAD is one of put-awaited, put-issued, put-batch, get-random,
// overwrite-hot, compaction, reopen. N defaults to 100000. The keys, values
// and orders are those of compare_bench. The measured part runs inside
// measuredPhase(), so `valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*measuredPhase*'` counts the instructions of exactly
// that part.

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset.h"
#include "temp_dir.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

namespace {

// Counted by the replaced global allocation functions below.
struct Counts {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
  std::uint64_t posts = 0;
};
Counts counts;

}  // namespace

void* operator new(std::size_t size) {
  ++counts.allocations;
  counts.bytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  ++counts.allocations;
  counts.bytes += size;
  std::size_t alignment = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using compare::Dataset;

// A run loop that counts the tasks posted to it: each is one turn.
class CountingLoop : public tesk::RunLoop {
 public:
  void post(Task task) override {
    ++counts.posts;
    RunLoop::post(std::move(task));
  }
};

tesk::Value toValue(std::string_view value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  return tesk::Value(tesk::Bytes{tesk::ByteArray(std::span<const std::uint8_t>(bytes, value.size()))});
}

// Write system calls of this process so far, from /proc/self/io.
std::uint64_t writeCalls() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return 0;
  char line[128];
  std::uint64_t calls = 0;
  while (std::fgets(line, sizeof line, io) != nullptr) {
    if (std::sscanf(line, "syscw: %" SCNu64, &calls) == 1) break;
  }
  std::fclose(io);
  return calls;
}

struct Bench {
  Bench(std::size_t n, const std::filesystem::path& dir) : data(n), dir(dir) {
    registry.init(dir.string());
    box = loop.run(registry.openBox("bench"));
  }

  void putAll(bool await) {
    tesk::Future<void> last;
    for (std::uint32_t k : data.putOrder) {
      last = box->put(tesk::Key(data.keys[k]), toValue(data.value(k)));
      if (await) loop.run(last);
    }
    loop.run(last);
  }

  Dataset data;
  std::filesystem::path dir;
  CountingLoop loop;
  tesk::TeskImpl registry;
  std::shared_ptr<tesk::BoxBase> box;
};

// The part whose instructions callgrind counts.
[[gnu::noinline]] void measuredPhase(const std::function<void()>& body) { body(); }

int run(int argc, char** argv) {
  if (argc < 2) throw std::invalid_argument("usage: write_counts WORKLOAD [N] [--dir PATH]");
  std::string workload = argv[1];
  std::size_t n = 100000;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      base = argv[++i];
    } else {
      n = std::stoull(arg);
    }
  }
  bench::TempDir dir(base, "write-counts");
  Bench bench(n, dir.path());
  const Dataset& data = bench.data;
  tesk::BoxBase& box = *bench.box;
  tesk::RunLoop& loop = bench.loop;

  std::function<void()> body;
  double operations = static_cast<double>(n);
  if (workload == "put-awaited") {
    body = [&] { bench.putAll(true); };
  } else if (workload == "put-issued") {
    body = [&] { bench.putAll(false); };
  } else if (workload == "put-batch") {
    body = [&] {
      tesk::Future<void> last;
      for (std::size_t start = 0; start < n; start += compare::kBatchSize) {
        tesk::Entries batch;
        for (std::size_t i = start; i < std::min(n, start + compare::kBatchSize); ++i) {
          std::uint32_t k = data.putOrder[i];
          batch.emplace_back(tesk::Key(data.keys[k]), toValue(data.value(k)));
        }
        last = box.putAll(std::move(batch));
      }
      loop.run(last);
    };
  } else if (workload == "get-random") {
    bench.putAll(false);
    body = [&] {
      std::size_t found = 0;
      for (std::uint32_t k : data.getOrder) found += box.get(tesk::Key(data.keys[k])).isNull() ? 0 : 1;
      if (found != n) throw std::runtime_error("get-random: keys missing");
    };
  } else if (workload == "overwrite-hot") {
    bench.putAll(false);
    body = [&] {
      tesk::Future<void> last;
      for (std::size_t i = 0; i < n; ++i) {
        last = box.put(tesk::Key(data.keys[data.overwriteKeys[i]]),
                       toValue(data.value(data.overwriteValues[i])));
      }
      loop.run(last);
    };
  } else if (workload == "compaction") {
    // Every key, then 15 % of them again: one dead frame in seven, just
    // short of what starts a compaction by itself. The compaction copies
    // every live frame.
    bench.putAll(false);
    tesk::Future<void> last;
    for (std::size_t i = 0; i < n * 15 / 100; ++i) {
      std::uint32_t k = data.putOrder[i];
      last = box.put(tesk::Key(data.keys[k]), toValue(data.value((k + 1) % n)));
    }
    loop.run(last);
    operations = 1;
    body = [&] { loop.run(box.compact()); };
  } else if (workload == "reopen") {
    bench.putAll(false);
    loop.run(bench.box->close());
    bench.box.reset();
    body = [&] { bench.box = loop.run(bench.registry.openBox("bench")); };
  } else {
    throw std::invalid_argument("unknown workload " + workload);
  }

  const Counts before = counts;
  const std::uint64_t writesBefore = writeCalls();
  auto start = std::chrono::steady_clock::now();
  measuredPhase(body);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t writes = writeCalls() - writesBefore;
  std::printf(
      "%s N=%zu: %.3f s; per operation: %.2f allocations, %.0f bytes allocated, %.2f turns, %.4f write "
      "calls\n",
      workload.c_str(), n, seconds, static_cast<double>(counts.allocations - before.allocations) / operations,
      static_cast<double>(counts.bytes - before.bytes) / operations,
      static_cast<double>(counts.posts - before.posts) / operations,
      static_cast<double>(writes) / operations);
  if (bench.box) loop.run(bench.box->close());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_counts: %s\n", error.what());
    return 1;
  }
}
