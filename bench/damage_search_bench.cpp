// The search for readable frames past damage (what `tesk check`, `tesk
// salvage`, the program's recovery and the side-file decision of opening
// do): on crafted files that once made it take minutes, and on a 100 MB box
// damaged near its start.
//
//   damage_search_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backend/vm/damaged_tail.h"
#include "binary/binary_writer_impl.h"
#include "crafted_frames.h"
#include "io/frame_scanner.h"
#include "tesk/registry/type_registry_impl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const tesk::TypeRegistryImpl& registry() {
  static const auto made = tesk::TypeRegistryImpl::withDefaultAdapters();
  return *made;
}

// 2 MiB in which every fourth offset holds a length of about 1 MiB that
// fits and a string key.
const Bytes& lengthsThatFit() {
  static const Bytes bytes = [] {
    Bytes made;
    for (int i = 0; i < (1 << 19); ++i) made.insert(made.end(), {0x01, 0x00, 0x10, 0x00});
    return made;
  }();
  return bytes;
}

// 2 MiB of 64 nested frames whose checksums hold but which do not decode.
const Bytes& nestedUndecodable() {
  static const Bytes bytes = [] {
    Bytes made(std::size_t{2} << 20);
    tesk::testing::nestUndecodableFrames(made, 0, made.size(), 64);
    return made;
  }();
  return bytes;
}

// About 100 MB of frames of one queue of 2,000 items saved again and
// again.
const Bytes& largeBox() {
  static const Bytes bytes = [] {
    tesk::BinaryWriterImpl writer(registry(), std::size_t{1} << 20);
    for (int round = 0; writer.position() < 100'000'000; ++round) {
      tesk::StringList items;
      for (int i = 0; i < 2000; ++i)
        items.items.push_back("item " + std::to_string(i) + " " + std::to_string(round));
      writer.writeFrame(tesk::KeyedFrame::make(tesk::Key("QUEUES"), tesk::Value(std::move(items))));
    }
    const auto written = writer.toBytes();
    return Bytes(written.begin(), written.end());
  }();
  return bytes;
}

// The same with one bit flipped at offset 1000.
const Bytes& largeDamagedBox() {
  static const Bytes bytes = [] {
    Bytes made = largeBox();
    made[1000] ^= 0x10;
    return made;
  }();
  return bytes;
}

void scan(benchmark::State& state, const Bytes& bytes) {
  std::int64_t frames = 0;
  std::int64_t ranges = 0;
  bool stopped = false;
  for (auto _ : state) {
    frames = 0;
    ranges = 0;
    tesk::scanFrames(
        bytes, registry(), [&](const tesk::KeyedFrame&) { ++frames; },
        [&](const tesk::DamagedRange& range) {
          ++ranges;
          stopped |= range.searchStopped;
        });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["damaged"] = static_cast<double>(ranges);
  state.counters["stopped"] = stopped ? 1 : 0;
}

void scanLengthsThatFit(benchmark::State& state) { scan(state, lengthsThatFit()); }
void scanNestedUndecodable(benchmark::State& state) { scan(state, nestedUndecodable()); }
// The cost of reading the large box when it is sound, to compare with.
void scanLargeSoundBox(benchmark::State& state) { scan(state, largeBox()); }
void scanLargeBoxDamagedNearItsStart(benchmark::State& state) { scan(state, largeDamagedBox()); }

// What opening decides about cut-off bytes: whether an intact frame
// follows the bad one, searched to the end of the data when none does.
void intactFrameAfter(benchmark::State& state, const Bytes& bytes) {
  for (auto _ : state) benchmark::DoNotOptimize(tesk::hasIntactFrameAfter(bytes, 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void intactFrameAfterLengthsThatFit(benchmark::State& state) { intactFrameAfter(state, lengthsThatFit()); }

// One frame of about 100 MB (a list of four million strings) with a bit
// flipped near its start and nothing after it: the search goes through all
// of it and finds no frame.
void intactFrameAfterOneLargeFrame(benchmark::State& state) {
  static const Bytes bytes = [] {
    tesk::StringList items;
    for (int i = 0; i < 4'000'000; ++i) items.items.push_back("item " + std::to_string(i) + " of the list");
    tesk::BinaryWriterImpl writer(registry(), std::size_t{1} << 20);
    writer.writeFrame(tesk::KeyedFrame::make(tesk::Key("QUEUES"), tesk::Value(std::move(items))));
    const auto written = writer.toBytes();
    Bytes made(written.begin(), written.end());
    made[1000] ^= 0x10;
    return made;
  }();
  intactFrameAfter(state, bytes);
}

BENCHMARK(scanLengthsThatFit)->Unit(benchmark::kMillisecond);
BENCHMARK(scanNestedUndecodable)->Unit(benchmark::kMillisecond);
BENCHMARK(scanLargeSoundBox)->Unit(benchmark::kMillisecond);
BENCHMARK(scanLargeBoxDamagedNearItsStart)->Unit(benchmark::kMillisecond);
BENCHMARK(intactFrameAfterLengthsThatFit)->Unit(benchmark::kMillisecond);
BENCHMARK(intactFrameAfterOneLargeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
