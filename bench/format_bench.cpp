// The box file format: CRC-32 against zlib's, and parsing a box file held
// in memory.
//
//   format_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "binary/frame_helper.h"
#include "crypto/crc32.h"
#include "tesk/registry/type_registry_impl.h"

namespace {

using tesk::BinaryWriterImpl;
using tesk::Crc32;
using tesk::FrameHelper;
using tesk::TypeRegistryImpl;

// Also the length of the buffer from randomBytes(), so a length passed to the CRC benchmarks must
// not exceed it: they read from its start without a bounds check.
constexpr std::size_t kLarge = 64u << 20;
// About the size of a frame with a short key and a 100-byte value.
constexpr std::size_t kFrameSized = 124;

// Filled on the first call and shared afterwards. The fixed seed gives both CRC implementations
// the same input in every run.
const std::vector<std::uint8_t>& randomBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> all(kLarge);
    std::mt19937_64 random(42);
    for (auto& b : all) b = static_cast<std::uint8_t>(random());
    return all;
  }();
  return bytes;
}

void crc32Tesk(benchmark::State& state) {
  // Fetched before the timed loop, so that filling the buffer on first use is not measured.
  const auto& bytes = randomBytes();
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Crc32::compute(bytes.data(), 0, length));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void crc32Zlib(benchmark::State& state) {
  const auto& bytes = randomBytes();
  const auto length = static_cast<std::size_t>(state.range(0));
  // zlib takes the running checksum first, and 0 starts a new one. Its length type is narrower
  // than size_t on 64-bit platforms, but 64 MiB fits.
  for (auto _ : state) { benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(length))); }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

BENCHMARK(crc32Tesk)->Arg(kLarge)->Arg(kFrameSized)->Unit(benchmark::kMicrosecond);
BENCHMARK(crc32Zlib)->Arg(kLarge)->Arg(kFrameSized)->Unit(benchmark::kMicrosecond);

// Takes the frames and drops them, as cheaply as anything can.
struct DiscardingReceiver {
  std::size_t count = 0;
  void insert(const tesk::KeyedFrame& frame, bool) {
    // Keeps the compiler from dropping the parsed frame as unused.
    benchmark::DoNotOptimize(frame.frame.get());
    ++count;
  }
};

// 1,000,000 frames: string keys, 100-byte string values.
const std::vector<std::uint8_t>& boxFile(const TypeRegistryImpl& registry) {
  // Built once, with the registry of the first call; later calls get the same bytes whatever
  // registry they pass.
  static const std::vector<std::uint8_t> file = [&registry] {
    BinaryWriterImpl writer(registry);
    std::mt19937_64 random(7);
    std::string value(100, ' ');
    // The index makes each key distinct, so no frame replaces an earlier one.
    for (int i = 0; i < 1'000'000; ++i) {
      for (auto& c : value) c = static_cast<char>('a' + random() % 26);
      writer.writeFrame(tesk::KeyedFrame::make("key-" + std::to_string(i), value));
    }
    auto bytes = writer.toBytes();
    // Copied into a vector of its own, because the writer ends with this lambda.
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }();
  return file;
}

void framesFromBytes(benchmark::State& state) {
  const auto registry = TypeRegistryImpl::withDefaultAdapters();
  const auto& file = boxFile(*registry);
  for (auto _ : state) {
    DiscardingReceiver receiver;
    const std::int64_t stop = FrameHelper::framesFromBytes(file, receiver, *registry);
    // A parse counts as good only if it returned -1 and delivered every frame, so a partial parse
    // cannot pass as a fast one.
    if (stop != -1 || receiver.count != 1'000'000) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  // kIsRate divides the total by the elapsed time: 10 iterations in 2 seconds show as 5,000,000
  // frames/s.
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1'000'000, benchmark::Counter::kIsRate);
}

BENCHMARK(framesFromBytes)->Unit(benchmark::kMillisecond);

}  // namespace
