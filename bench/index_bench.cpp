// The in-memory index of a box against std::map with the same key order,
// and loading a box file held in memory into a key store, frame by frame and
// all at once.
//
//   index_bench [--benchmark_filter=...]
//
// After the runs it prints, for each operation and key kind, the skip
// list's time per operation divided by std::map's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "binary/frame_helper.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "io/frame_io_helper.h"
#include "tesk/registry/type_registry_impl.h"
#include "util/indexable_skip_list.h"

namespace {

using tesk::Key;

constexpr int kCount = 1'000'000;

enum KeyKind { kIntegers = 0, kStrings = 1 };

// kCount distinct keys in random order: integers spread over the key range,
// or 16-byte strings.
const std::vector<Key>& keys(int kind) {
  static const std::vector<Key> integers = [] {
    std::vector<Key> result;
    result.reserve(kCount);
    std::mt19937_64 random(1);
    std::vector<std::int64_t> values(kCount);
    for (int i = 0; i < kCount; ++i) values[static_cast<std::size_t>(i)] = std::int64_t{i} * 4093;
    std::shuffle(values.begin(), values.end(), random);
    for (std::int64_t v : values) result.emplace_back(v);
    return result;
  }();
  static const std::vector<Key> strings = [] {
    std::vector<Key> result;
    result.reserve(kCount);
    std::mt19937_64 random(2);
    for (int i = 0; i < kCount; ++i) {
      // Distinct by construction: a random prefix and the index in hex.
      std::string text(16, ' ');
      for (int j = 0; j < 8; ++j) text[static_cast<std::size_t>(j)] = static_cast<char>('a' + random() % 26);
      std::snprintf(text.data() + 8, 9, "%08x", static_cast<unsigned>(i));
      text.resize(16);
      result.emplace_back(std::move(text));
    }
    return result;
  }();
  return kind == kIntegers ? integers : strings;
}

// The same keys in another random order, for lookups and removals.
const std::vector<Key>& probeKeys(int kind) {
  static std::vector<Key> shuffled[2];
  if (shuffled[kind].empty()) {
    shuffled[kind] = keys(kind);
    std::mt19937_64 random(3);
    std::shuffle(shuffled[kind].begin(), shuffled[kind].end(), random);
  }
  return shuffled[kind];
}

struct KeyLess {
  bool operator()(const Key& a, const Key& b) const { return tesk::defaultKeyComparator(a, b) < 0; }
};

using SkipList = tesk::IndexableSkipList<Key, std::uint64_t>;
using Map = std::map<Key, std::uint64_t, KeyLess>;

void fill(SkipList& list, const std::vector<Key>& all) {
  std::uint64_t i = 0;
  for (const Key& key : all) list.insert(key, i++);
}

void fill(Map& map, const std::vector<Key>& all) {
  std::uint64_t i = 0;
  for (const Key& key : all) map.insert_or_assign(key, i++);
}

void done(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCount);
}

// ---- insert: kCount new keys into an empty index.

void skipListInsert(benchmark::State& state) {
  const auto& all = keys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto list = std::make_unique<SkipList>(tesk::defaultKeyComparator);
    fill(*list, all);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  done(state);
}

void mapInsert(benchmark::State& state) {
  const auto& all = keys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto map = std::make_unique<Map>();
    fill(*map, all);
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  done(state);
}

// ---- replace: a new value for every present key.

void skipListReplace(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  SkipList list(tesk::defaultKeyComparator);
  fill(list, keys(kind));
  const auto& probes = probeKeys(kind);
  std::uint64_t value = 0;
  for (auto _ : state) {
    for (const Key& key : probes) benchmark::DoNotOptimize(list.insert(key, ++value));
  }
  done(state);
}

void mapReplace(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Map map;
  fill(map, keys(kind));
  const auto& probes = probeKeys(kind);
  std::uint64_t value = 0;
  for (auto _ : state) {
    for (const Key& key : probes) benchmark::DoNotOptimize(map.insert_or_assign(key, ++value));
  }
  done(state);
}

// ---- get: look up every present key.

void skipListGet(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  SkipList list(tesk::defaultKeyComparator);
  fill(list, keys(kind));
  const auto& probes = probeKeys(kind);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const Key& key : probes) sum += *list.get(key);
    benchmark::DoNotOptimize(sum);
  }
  done(state);
}

void mapGet(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Map map;
  fill(map, keys(kind));
  const auto& probes = probeKeys(kind);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const Key& key : probes) sum += map.find(key)->second;
    benchmark::DoNotOptimize(sum);
  }
  done(state);
}

// ---- delete: remove every key of a full index.

void skipListDelete(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& probes = probeKeys(kind);
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<SkipList>(tesk::defaultKeyComparator);
    fill(*list, keys(kind));
    state.ResumeTiming();
    for (const Key& key : probes) benchmark::DoNotOptimize(list->remove(key));
  }
  done(state);
}

void mapDelete(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& probes = probeKeys(kind);
  for (auto _ : state) {
    state.PauseTiming();
    auto map = std::make_unique<Map>();
    fill(*map, keys(kind));
    state.ResumeTiming();
    for (const Key& key : probes) benchmark::DoNotOptimize(map->erase(key));
  }
  done(state);
}

#define INDEX_BENCHMARK(name) \
  BENCHMARK(name)->ArgName("strings")->Arg(kIntegers)->Arg(kStrings)->Unit(benchmark::kMillisecond)

INDEX_BENCHMARK(skipListInsert);
INDEX_BENCHMARK(mapInsert);
INDEX_BENCHMARK(skipListReplace);
INDEX_BENCHMARK(mapReplace);
INDEX_BENCHMARK(skipListGet);
INDEX_BENCHMARK(mapGet);
INDEX_BENCHMARK(skipListDelete);
INDEX_BENCHMARK(mapDelete);

// ---- loading a box: a 1,000,000-frame file held in memory, parsed into a
// key store as a box does when it opens (no events).

enum FileKind { kAppendLog = 0, kRandomIntegers = 1, kRandomStrings = 2 };

const tesk::TypeRegistryImpl& registry() {
  static const auto instance = tesk::TypeRegistryImpl::withDefaultAdapters();
  return *instance;
}

// Key i of a file kind: 0, 1, 2, ... for kAppendLog, else the random
// integer or string keys.
Key fileKey(int kind, int i) {
  if (kind == kAppendLog) return Key(i);
  return keys(kind == kRandomIntegers ? kIntegers : kStrings)[static_cast<std::size_t>(i)];
}

// Frames with a 20-character string value each: keys 0, 1, 2, ... in order
// (a box written with add), or integer or string keys in random order.
const std::vector<std::uint8_t>& boxFile(int kind) {
  static std::vector<std::uint8_t> files[3];
  auto& file = files[kind];
  if (file.empty()) {
    tesk::BinaryWriterImpl writer(registry());
    const std::string value = "a value of 20 chars.";
    for (int i = 0; i < kCount; ++i) {
      writer.writeFrame(tesk::KeyedFrame::make(fileKey(kind, i), tesk::Value(value)));
    }
    const auto bytes = writer.toBytes();
    file.assign(bytes.begin(), bytes.end());
  }
  return file;
}

// Loads each file into a fresh key store with `load` (a parse-and-insert
// function of FrameHelper or FrameIoHelper).
template <std::int64_t (*load)(std::span<const std::uint8_t>, tesk::Keystore&, const tesk::TypeRegistry&)>
void loadIntoKeystore(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& file = boxFile(kind);
  for (auto _ : state) {
    auto notifier = std::make_unique<tesk::ChangeNotifier>();
    auto keystore = std::make_unique<tesk::Keystore>(*notifier, tesk::defaultKeyComparator);
    const std::int64_t stop = load(file, *keystore, registry());
    if (stop != -1 || keystore->length() != kCount) state.SkipWithError("load failed");
    state.PauseTiming();
    keystore.reset();
    notifier.reset();
    state.ResumeTiming();
  }
  done(state);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount, benchmark::Counter::kIsRate);
}

// Frame by frame, each inserted as soon as it is parsed.
void keystoreLoad(benchmark::State& state) {
  loadIntoKeystore<&tesk::FrameHelper::framesFromBytes<tesk::Keystore>>(state);
}

// The way a box opens: all frames parsed, then sorted into the key store at
// once.
void keystoreLoadAtOnce(benchmark::State& state) {
  loadIntoKeystore<&tesk::FrameIoHelper::loadFrames>(state);
}

// The parser's share of loading: the same files, frames dropped at once.
struct DiscardingReceiver {
  std::int64_t count = 0;
  void insert(const tesk::KeyedFrame& frame, bool) {
    benchmark::DoNotOptimize(frame.frame.get());
    ++count;
  }
};

void parseOnly(benchmark::State& state) {
  const auto& file = boxFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DiscardingReceiver receiver;
    const std::int64_t stop = tesk::FrameHelper::framesFromBytes(file, receiver, registry());
    if (stop != -1 || receiver.count != kCount) state.SkipWithError("parse failed");
  }
  done(state);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount, benchmark::Counter::kIsRate);
}

// The frames of a file kind, already parsed.
std::vector<tesk::KeyedFrame> readyFrames(int kind) {
  std::vector<tesk::KeyedFrame> frames;
  frames.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    frames.push_back(tesk::KeyedFrame::make(fileKey(kind, i), tesk::Value("a value of 20 chars.")));
  }
  return frames;
}

// The key store's share of loading: inserting ready frames.
void keystoreInsertFrames(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<tesk::KeyedFrame> frames = readyFrames(kind);
  for (auto _ : state) {
    auto notifier = std::make_unique<tesk::ChangeNotifier>();
    auto keystore = std::make_unique<tesk::Keystore>(*notifier, tesk::defaultKeyComparator);
    for (const auto& frame : frames) keystore->insert(frame, false);
    state.PauseTiming();
    keystore.reset();
    notifier.reset();
    state.ResumeTiming();
  }
  done(state);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount, benchmark::Counter::kIsRate);
}

// The key store's share of loading at once: sorting ready frames in.
void keystoreLoadFrames(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<tesk::KeyedFrame> frames = readyFrames(kind);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<tesk::KeyedFrame> copy = frames;
    auto notifier = std::make_unique<tesk::ChangeNotifier>();
    auto keystore = std::make_unique<tesk::Keystore>(*notifier, tesk::defaultKeyComparator);
    state.ResumeTiming();
    keystore->loadFrames(std::move(copy));
    state.PauseTiming();
    keystore.reset();
    notifier.reset();
    state.ResumeTiming();
  }
  done(state);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount, benchmark::Counter::kIsRate);
}

#define LOAD_BENCHMARK(name) \
  BENCHMARK(name)            \
      ->ArgName("file")      \
      ->Arg(kAppendLog)      \
      ->Arg(kRandomIntegers) \
      ->Arg(kRandomStrings)  \
      ->Unit(benchmark::kMillisecond)

LOAD_BENCHMARK(keystoreLoad);
LOAD_BENCHMARK(keystoreLoadAtOnce);
LOAD_BENCHMARK(keystoreInsertFrames);
LOAD_BENCHMARK(keystoreLoadFrames);
LOAD_BENCHMARK(parseOnly);

// Collects the time per iteration of every run to print ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        times_[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    std::printf("\nskip list CPU time / std::map CPU time (same comparator):\n");
    for (const char* op : {"Insert", "Replace", "Get", "Delete"}) {
      for (const char* kind : {"0", "1"}) {
        const std::string suffix = std::string(op) + "/strings:" + kind;
        auto list = times_.find("skipList" + suffix);
        auto map = times_.find("map" + suffix);
        if (list == times_.end() || map == times_.end()) continue;
        std::printf("  %-8s %-16s %.2f\n", op, kind[0] == '0' ? "integer keys" : "16-byte strings",
                    list->second / map->second);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
