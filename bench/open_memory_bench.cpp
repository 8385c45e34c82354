// Peak memory and time of opening a box, each opening in a fresh process:
//
//   open_memory_bench [RUNS]          default 5 runs per file
//   open_memory_bench --make DIRECTORY [ENTRIES]
//       only writes the files (dead.tesk, and million.tesk with ENTRIES
//       entries, default 1,000,000), e.g. for counting instructions of
//   open_memory_bench --load open|frame-by-frame DIRECTORY dead|million
//       one load, as the runs do it
//
// Files (made once in a temporary directory):
//   dead     one key written 62 times, each a generic list of 100,000
//            nulls: 1 live frame, 61 dead ones, about 6.2 MB
//   million  1,000,000 string keys with short string values, about 40 MB
//
// For each file and way of loading, the medians (and the range) of: the
// time to load, the peak resident memory of the process, its resident
// memory before the load, what the load left resident (what the opened
// box holds, plus what the allocator keeps), and the peak over what was
// left: the peak above the memory before the load, divided by what the
// load left resident. "open" is a box opening through the registry;
// "frame by frame" inserts the parsed frames into a key store one at a
// time, the reference the bulk loader must match in outcome.
//
// Linux only (peak resident memory from wait4).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "binary/frame_helper.h"
#include "box/box_base_impl.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/registry/type_registry_impl.h"
#include "tesk/tesk_impl.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident memory of this process now, in KiB.
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void makeDeadFile(const std::string& path) {
  tesk::TeskImpl formats;
  tesk::BinaryWriterImpl writer(formats);
  tesk::List nulls;
  nulls.items.resize(100000);
  const tesk::Value value(std::move(nulls));
  for (int i = 0; i < 62; ++i) writer.writeFrame(tesk::KeyedFrame::make(tesk::Key("list"), value));
  writeFile(path, writer.toBytes());
}

void makeMillionFile(const std::string& path, int entries = 1000000) {
  tesk::TeskImpl formats;
  tesk::BinaryWriterImpl writer(formats);
  char key[32];
  for (int i = 0; i < entries; ++i) {
    // Keys in a scattered order, as a box written over time has them.
    std::snprintf(key, sizeof key, "item-%07d", static_cast<int>((i * 7919L) % entries));
    writer.writeFrame(
        tesk::KeyedFrame::make(tesk::Key(std::string(key)), tesk::Value("value of " + std::string(key))));
  }
  writeFile(path, writer.toBytes());
}

// Child: loads the file one way, prints "microseconds addedKiB
// baselineKiB".
int loadOnce(const std::string& mode, const std::string& directory, const std::string& name) {
  const long before = residentKiB();
  const auto start = Clock::now();
  if (mode == "open") {
    tesk::RunLoop loop;
    tesk::TeskImpl registry;
    registry.init(directory);
    auto box = loop.run(registry.openBox(name));
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::printf("%lld %ld %ld\n", static_cast<long long>(micros.count()), residentKiB() - before, before);
    std::fflush(stdout);
    loop.run(box->close());
  } else {
    std::ifstream in(directory + "/" + name + ".tesk", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto registry = tesk::TypeRegistryImpl::withDefaultAdapters();
    tesk::ChangeNotifier notifier;
    tesk::Keystore keystore(notifier, tesk::defaultKeyComparator);
    tesk::FrameHelper::framesFromBytes(bytes, keystore, *registry);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::printf("%lld %ld %ld\n", static_cast<long long>(micros.count()), residentKiB() - before, before);
  }
  return 0;
}

struct Sample {
  double milliseconds;
  double peakMiB;
  // Resident memory before the load, and what the load added to it.
  double baselineMiB;
  double addedMiB;
};

Sample runChild(const std::string& self, const std::string& mode, const std::string& directory,
                const std::string& name) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(self.c_str(), self.c_str(), "--load", mode.c_str(), directory.c_str(), name.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string text;
  char chunk[256];
  ssize_t n;
  while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "loading " << name << " (" << mode << ") failed\n";
    std::exit(1);
  }
  long long micros = 0;
  long added = 0;
  long baseline = 0;
  std::sscanf(text.c_str(), "%lld %ld %ld", &micros, &added, &baseline);
  return {static_cast<double>(micros) / 1000.0, static_cast<double>(usage.ru_maxrss) / 1024.0,
          static_cast<double>(baseline) / 1024.0, static_cast<double>(added) / 1024.0};
}

std::string summary(std::vector<double> values, const char* unit, int decimals = 1) {
  std::sort(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, "%8.*f %s (%.*f-%.*f)", decimals, values[values.size() / 2], unit,
                decimals, values.front(), decimals, values.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--load") return loadOnce(argv[2], argv[3], argv[4]);
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--make") {
    makeDeadFile(std::string(argv[2]) + "/dead.tesk");
    makeMillionFile(std::string(argv[2]) + "/million.tesk", argc == 4 ? std::atoi(argv[3]) : 1000000);
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string self = "/proc/self/exe";
  char selfPath[4096];
  const ssize_t length = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (length <= 0) return 1;
  selfPath[length] = '\0';

  bench::TempDir dir(std::filesystem::temp_directory_path(), "tesk-open-memory");
  const std::string directory = dir.path().string();
  makeDeadFile(directory + "/dead.tesk");
  makeMillionFile(directory + "/million.tesk");

  std::printf("%-8s %-15s %10s %28s %28s %10s %28s %22s\n", "file", "load", "size", "time, median (range)",
              "peak RSS, median (range)", "before", "kept, median (range)", "peak / kept (range)");
  for (const char* name : {"dead", "million"}) {
    const double sizeMiB =
        static_cast<double>(std::filesystem::file_size(directory + "/" + name + ".tesk")) / 1048576.0;
    for (const char* mode : {"open", "frame-by-frame"}) {
      std::vector<double> times;
      std::vector<double> peaks;
      std::vector<double> added;
      std::vector<double> ratios;
      double baseline = 0;
      for (int run = 0; run < runs; ++run) {
        const Sample sample = runChild(selfPath, mode, directory, name);
        times.push_back(sample.milliseconds);
        peaks.push_back(sample.peakMiB);
        added.push_back(sample.addedMiB);
        ratios.push_back((sample.peakMiB - sample.baselineMiB) / sample.addedMiB);
        baseline = sample.baselineMiB;
      }
      std::printf("%-8s %-15s %6.1f MiB %28s %28s %6.1f MiB %28s %22s\n", name, mode, sizeMiB,
                  summary(times, "ms").c_str(), summary(peaks, "MiB").c_str(), baseline,
                  summary(added, "MiB").c_str(), summary(ratios, "x", 2).c_str());
    }
  }
  return 0;
}
