// Compares the engine with peer stores and two limits on the same
// workloads, in one run. Usage:
//
//   compare_bench [N...] [--runs R] [--engines a,b,...] [--dir PATH]
//                 [--rss-n N] [--json-only]
//
// For each N (default 100000) and each engine, R runs (default 3), each in
// a forked process of its own and in fresh temporary directories that are
// removed afterwards; run r of every engine comes before run r + 1 of any.
// Every figure is the median of the runs, with the spread of the runs'
// times. Prints a table per N, then one JSON line per figure. --rss-n (default 1000000, 0 to skip) measures
// resident memory per entry of the in-memory stores in fresh child processes, for the engine also after 10
// rounds of overwriting every key and compacting.
//
// The instructions an engine's opening takes, counted on the store the
// resident-memory probe leaves (keys in random order, written in batches):
//
//   compare_bench --rss-child put ENGINE DIR N
//   valgrind --tool=callgrind --collect-atstart=no
//       --toggle-collect='*Engine::open*' compare_bench --rss-child open ENGINE DIR N
//
// (the valgrind command on one line). A store may leave the work of opening
// to its reads: "open-scan" instead of "open" opens and reads every entry,
// and --toggle-collect='*Engine::scan*' added counts the reads as well.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "dataset.h"
#include "engine.h"
#include "temp_dir.h"

namespace compare {
namespace {

namespace fs = std::filesystem;
using bench::TempDir;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Figures

// Rate: operations per second (and, with withMs, the elapsed time too);
// Duration: elapsed time, printed with the rate of entries it handled;
// Bytes: a size on disk.
enum class Unit { Rate, Duration, Bytes };

struct FigureKind {
  const char* workload;
  Unit unit;
  bool withMs;     // a rate that is also reported as elapsed milliseconds
  bool needsFile;  // meaningless for the in-memory limit
};

const std::vector<FigureKind>& figureKinds() {
  static const std::vector<FigureKind> kinds = {
      {"put-single", Unit::Rate, false, false},      {"put-issued", Unit::Rate, false, false},
      {"put-batch", Unit::Rate, false, false},       {"get-random", Unit::Rate, false, false},
      {"reopen-scan", Unit::Rate, true, false},      {"overwrite-hot", Unit::Rate, false, false},
      {"size-after-load", Unit::Bytes, false, true}, {"size-after-overwrite", Unit::Bytes, false, true},
      {"compaction", Unit::Duration, true, true},    {"size-after-compaction", Unit::Bytes, false, true},
  };
  return kinds;
}

// One run's figures: seconds for a rate (with the number of operations),
// bytes for a size.
struct Sample {
  double seconds = 0;
  double operations = 0;
  double bytes = 0;
};
using RunFigures = std::map<std::string, Sample>;

struct Figure {
  double opsPerSecond = 0;
  double ms = 0;
  double bytes = 0;
  // (slowest - fastest) / median of the runs' times; 0 for a single run.
  double spread = 0;
};
// engine -> workload -> median figure
using Results = std::map<std::string, std::map<std::string, Figure>>;

template <typename F>
double timed(F&& body) {
  auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// ---------------------------------------------------------------------------
// Checking what the engines read back

class Checker {
 public:
  Checker(const Dataset& data, const std::vector<std::uint32_t>& expected)
      : data_(data),
        expected_(expected),
        seen_(data.n, false) {}

  void operator()(std::string_view key, std::string_view value) {
    std::optional<std::size_t> index = keyIndex(key, data_.n);
    if (!index) throw std::runtime_error("read an unknown key: " + std::string(key));
    if (seen_[*index]) throw std::runtime_error("read a key twice: " + std::string(key));
    seen_[*index] = true;
    ++count_;
    if (value != data_.value(expected_[*index])) {
      throw std::runtime_error("wrong value for key " + std::string(key));
    }
  }

  void requireAll(const char* where) const {
    if (count_ != data_.n) {
      throw std::runtime_error(std::string(where) + ": read " + std::to_string(count_) + " entries of " +
                               std::to_string(data_.n));
    }
  }

 private:
  const Dataset& data_;
  const std::vector<std::uint32_t>& expected_;
  std::vector<bool> seen_;
  std::size_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Workloads

// Puts every key in batches; key k gets value (k + shift) mod n.
void putBatches(Engine& engine, const Dataset& data, std::size_t shift = 0) {
  std::vector<Entry> batch;
  batch.reserve(kBatchSize);
  for (std::size_t start = 0; start < data.n; start += kBatchSize) {
    batch.clear();
    std::size_t end = std::min(data.n, start + kBatchSize);
    for (std::size_t i = start; i < end; ++i) {
      std::uint32_t k = data.putOrder[i];
      batch.push_back({data.keys[k], data.value((k + shift) % data.n)});
    }
    engine.putBatch(batch);
  }
  engine.settle();
}

// put-single, get-random, reopen-scan, overwrite-hot and compaction on one
// store; put-batch and put-issued on a fresh one each.
RunFigures runOnce(const EngineInfo& info, const Dataset& data, const fs::path& base) {
  RunFigures figures;
  const double n = static_cast<double>(data.n);

  {
    TempDir dir(base, "compare");
    std::unique_ptr<Engine> engine = info.make();
    engine->open(dir.path());

    double seconds = timed([&] {
      for (std::uint32_t k : data.putOrder) engine->put(data.keys[k], data.value(k));
      engine->settle();
    });
    figures["put-single"] = {seconds, n, 0};

    figures["size-after-load"] = {0, 0, static_cast<double>(engine->diskBytes())};

    std::string value;
    std::size_t wrong = 0;
    seconds = timed([&] {
      for (std::uint32_t k : data.getOrder) {
        if (!engine->get(data.keys[k], value) || value != data.value(k)) ++wrong;
      }
    });
    if (wrong != 0)
      throw std::runtime_error("get-random: " + std::to_string(wrong) + " wrong or missing values");
    figures["get-random"] = {seconds, n, 0};

    std::vector<std::uint32_t> expected(data.n);
    for (std::size_t i = 0; i < data.n; ++i) expected[i] = static_cast<std::uint32_t>(i);

    engine->close();
    {
      Checker check(data, expected);
      seconds = timed([&] {
        engine->open(dir.path());
        engine->scan(data.keys, std::ref(check));
      });
      check.requireAll("reopen-scan");
    }
    figures["reopen-scan"] = {seconds, n, 0};

    seconds = timed([&] {
      for (std::size_t i = 0; i < data.n; ++i) {
        engine->put(data.keys[data.overwriteKeys[i]], data.value(data.overwriteValues[i]));
      }
      engine->settle();
    });
    figures["overwrite-hot"] = {seconds, n, 0};
    for (std::size_t i = 0; i < data.n; ++i) expected[data.overwriteKeys[i]] = data.overwriteValues[i];

    figures["size-after-overwrite"] = {0, 0, static_cast<double>(engine->diskBytes())};
    seconds = timed([&] { engine->compact(); });
    figures["compaction"] = {seconds, n, 0};
    figures["size-after-compaction"] = {0, 0, static_cast<double>(engine->diskBytes())};

    // Not timed: what was written survives a reopen.
    engine->close();
    engine->open(dir.path());
    Checker check(data, expected);
    engine->scan(data.keys, std::ref(check));
    check.requireAll("reopen after compaction");
    engine->close();
  }

  // Seconds that `load` takes on a fresh, empty store.
  auto timedOnFreshStore = [&](const std::function<void(Engine&)>& load) {
    TempDir dir(base, "compare");
    std::unique_ptr<Engine> engine = info.make();
    engine->open(dir.path());
    double seconds = timed([&] { load(*engine); });
    engine->close();
    return seconds;
  };
  figures["put-batch"] = {timedOnFreshStore([&](Engine& engine) { putBatches(engine, data); }), n, 0};
  // Every put issued without waiting for it, as the application writes;
  // the time runs until all of them have completed.
  figures["put-issued"] = {timedOnFreshStore([&](Engine& engine) {
                             for (std::uint32_t k : data.putOrder)
                               engine.putIssued(data.keys[k], data.value(k));
                             engine.settle();
                           }),
                           n, 0};
  return figures;
}

// Everything a child writes into the pipe; closes the pipe.
std::string readAll(int fd) {
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return output;
}

// Runs one run in a forked child, so that every run starts from the same
// heap and no engine's threads or caches outlive its run. The child shares
// the data set with this process and sends its figures back through a pipe.
RunFigures runInChild(const EngineInfo& info, const Dataset& data, const fs::path& base) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string report;
    int status = 0;
    try {
      for (const auto& [workload, sample] : runOnce(info, data, base)) {
        char line[256];
        std::snprintf(line, sizeof line, "%s %.9g %.17g %.17g\n", workload.c_str(), sample.seconds,
                      sample.operations, sample.bytes);
        report += line;
      }
    } catch (const std::exception& error) {
      report = std::string("error ") + error.what() + "\n";
      status = 1;
    }
    std::string_view rest = report;
    while (!rest.empty()) {
      ssize_t written = ::write(pipeFds[1], rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    std::_Exit(status);
  }
  ::close(pipeFds[1]);
  std::string output = readAll(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output.rfind("error ", 0) == 0) {
    while (!output.empty() && output.back() == '\n') output.pop_back();
    throw std::runtime_error(output.substr(6));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the run ended abnormally (status " + std::to_string(status) + ")");
  }
  RunFigures figures;
  std::istringstream in(output);
  std::string workload;
  Sample sample;
  while (in >> workload >> sample.seconds >> sample.operations >> sample.bytes) figures[workload] = sample;
  return figures;
}

std::map<std::string, Figure> medians(const std::vector<RunFigures>& runs) {
  std::map<std::string, Figure> result;
  for (const auto& [workload, first] : runs.front()) {
    std::vector<double> seconds;
    std::vector<double> bytes;
    for (const RunFigures& run : runs) {
      seconds.push_back(run.at(workload).seconds);
      bytes.push_back(run.at(workload).bytes);
    }
    Figure figure;
    double s = median(seconds);
    if (first.operations > 0 && s > 0) {
      figure.opsPerSecond = first.operations / s;
      figure.ms = s * 1000;
      auto [fastest, slowest] = std::minmax_element(seconds.begin(), seconds.end());
      figure.spread = (*slowest - *fastest) / s;
    }
    figure.bytes = median(bytes);
    result[workload] = figure;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Output

std::string rate(double opsPerSecond) {
  char text[32];
  if (opsPerSecond >= 1e6) {
    std::snprintf(text, sizeof text, "%.2fM/s", opsPerSecond / 1e6);
  } else if (opsPerSecond >= 1e3) {
    std::snprintf(text, sizeof text, "%.1fk/s", opsPerSecond / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.0f/s", opsPerSecond);
  }
  return text;
}

std::string mebibytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
  return text;
}

std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms >= 100 ? "%.0f ms" : "%.1f ms", ms);
  return text;
}

// Blank when either side is (next to) zero, e.g. a compaction that found
// nothing to do.
std::string ratio(double value, double reference) {
  if (value <= 1e-6 || reference <= 1e-6) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", value / reference);
  return text;
}

const Figure* find(const Results& results, const std::string& engine, const std::string& workload) {
  auto e = results.find(engine);
  if (e == results.end()) return nullptr;
  auto w = e->second.find(workload);
  return w == e->second.end() ? nullptr : &w->second;
}

// The first field of /proc/loadavg: the machine's load over the last minute.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string first;
  in >> first;
  return first.empty() ? "?" : first;
}

void printTable(std::size_t n, const Dataset& data, const std::vector<EngineInfo>& engines,
                const Results& results, const std::string& loadBefore) {
  constexpr int kLabel = 26;
  constexpr int kColumn = 12;
  std::printf("\nN = %zu   (keys %zu bytes, values %zu bytes; raw key+value data %s)\n", n,
              data.keys.empty() ? 0 : data.keys[0].size(), kValueSize,
              mebibytes(static_cast<double>(n * data.keyValueBytes())).c_str());
  std::printf("Median of the runs. Rows \"/ tesk\": the engine's figure divided by tesk's;\n");
  std::printf("rows \"spread\": (slowest - fastest) / median of the runs' times.\n");
  std::printf("Load average (1 min) %s before, %s after, on %ld processors.\n\n", loadBefore.c_str(),
              loadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-*s", kLabel, "");
  for (const EngineInfo& e : engines) std::printf("%*s", kColumn, e.name.c_str());
  std::printf("\n");

  auto row = [&](const std::string& label, auto cell) {
    std::printf("%-*s", kLabel, label.c_str());
    for (const EngineInfo& e : engines) std::printf("%*s", kColumn, cell(e).c_str());
    std::printf("\n");
  };

  for (const FigureKind& kind : figureKinds()) {
    auto value = [&](const EngineInfo& e, bool asMs) -> std::string {
      const Figure* f = find(results, e.name, kind.workload);
      if (f == nullptr) return "-";
      if (kind.unit == Unit::Bytes) return mebibytes(f->bytes);
      return asMs ? milliseconds(f->ms) : rate(f->opsPerSecond);
    };
    auto spread = [&](const EngineInfo& e) -> std::string {
      const Figure* f = find(results, e.name, kind.workload);
      if (f == nullptr || f->ms < 0.05) return "";
      char text[32];
      std::snprintf(text, sizeof text, "%.0f%%", f->spread * 100);
      return text;
    };
    auto relative = [&](const EngineInfo& e, bool asMs) -> std::string {
      const Figure* f = find(results, e.name, kind.workload);
      const Figure* t = find(results, "tesk", kind.workload);
      if (f == nullptr || t == nullptr) return "";
      if (kind.unit == Unit::Bytes) return ratio(f->bytes, t->bytes);
      if (asMs) return t->ms < 0.05 ? "" : ratio(f->ms, t->ms);
      return ratio(f->opsPerSecond, t->opsPerSecond);
    };
    if (kind.unit == Unit::Bytes) {
      row(kind.workload, [&](const EngineInfo& e) { return value(e, false); });
      row("  / tesk", [&](const EngineInfo& e) { return relative(e, false); });
    } else if (kind.unit == Unit::Duration) {
      row(std::string(kind.workload) + " time", [&](const EngineInfo& e) { return value(e, true); });
      row("  / tesk", [&](const EngineInfo& e) { return relative(e, true); });
      row("  spread", [&](const EngineInfo& e) { return spread(e); });
    } else {
      row(std::string(kind.workload) + " ops/s", [&](const EngineInfo& e) { return value(e, false); });
      row("  / tesk", [&](const EngineInfo& e) { return relative(e, false); });
      row("  spread", [&](const EngineInfo& e) { return spread(e); });
      if (kind.withMs) {
        row(std::string(kind.workload) + " time", [&](const EngineInfo& e) { return value(e, true); });
      }
    }
  }
  std::fflush(stdout);
}

void printJson(std::size_t n, const std::vector<EngineInfo>& engines, const Results& results) {
  for (const EngineInfo& e : engines) {
    for (const FigureKind& kind : figureKinds()) {
      const Figure* f = find(results, e.name, kind.workload);
      if (f == nullptr) continue;
      std::printf("{\"workload\": \"%s\", \"n\": %zu, \"engine\": \"%s\"", kind.workload, n, e.name.c_str());
      if (kind.unit == Unit::Bytes) {
        std::printf(", \"bytes\": %.0f", f->bytes);
      } else {
        std::printf(", \"ops_per_s\": %.0f", f->opsPerSecond);
        if (kind.withMs) std::printf(", \"ms\": %.1f", f->ms);
        std::printf(", \"spread\": %.3f", f->spread);
      }
      std::printf("}\n");
    }
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Resident memory

// A field of /proc/self/status given in kB, in bytes.
std::uint64_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

std::uint64_t residentBytes() {
  ::malloc_trim(0);
  return statusBytes("VmRSS");
}

// Starts the count of the peak resident memory (VmHWM) afresh.
void resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

const EngineInfo& engineNamed(const std::string& name) {
  static const std::vector<EngineInfo> engines = allEngines();
  for (const EngineInfo& e : engines) {
    if (e.name == name) return e;
  }
  throw std::runtime_error("unknown engine " + name);
}

// Rounds of the long-lived probe: each overwrites every key, then compacts.
constexpr int kLongLivedRounds = 10;

// In a fresh process: "put" loads the data into an empty store in batches,
// "open" opens the store left by "put" ("open-scan" also reads every
// entry), "rounds" loads the data and then runs kLongLivedRounds rounds of
// overwriting every key and compacting.
// Prints the resident bytes before and after, the peak resident bytes in
// between and, for "rounds", the resident bytes after each round.
int rssChild(const std::string& mode, const std::string& engineName, const fs::path& dir, std::size_t n) {
  std::unique_ptr<Engine> engine = engineNamed(engineName).make();
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  std::uint64_t peak = 0;
  std::vector<std::uint64_t> afterRound;
  if (mode == "rounds") {
    Dataset data(n);
    engine->open(dir);
    before = residentBytes();
    resetPeakResident();
    putBatches(*engine, data);
    for (int round = 1; round <= kLongLivedRounds; ++round) {
      putBatches(*engine, data, static_cast<std::size_t>(round));
      engine->compact();
      afterRound.push_back(residentBytes());
    }
    peak = statusBytes("VmHWM");
    after = afterRound.back();
  } else if (mode == "put") {
    Dataset data(n);
    engine->open(dir);
    before = residentBytes();
    resetPeakResident();
    putBatches(*engine, data);
    peak = statusBytes("VmHWM");
    after = residentBytes();
  } else if (mode == "open-scan") {
    // Opening and reading every entry, as reopen-scan does; for counting
    // instructions (see the top of this file), since a store may defer the
    // work of opening to its reads.
    Dataset data(n);
    std::size_t read = 0;
    before = residentBytes();
    resetPeakResident();
    engine->open(dir);
    engine->scan(data.keys, [&read](std::string_view, std::string_view) { ++read; });
    peak = statusBytes("VmHWM");
    if (read != n) throw std::runtime_error("open-scan: read " + std::to_string(read) + " entries");
  } else {
    before = residentBytes();
    resetPeakResident();
    engine->open(dir);
    peak = statusBytes("VmHWM");
    after = residentBytes();
  }
  engine->close();
  std::printf("%" PRIu64 " %" PRIu64 " %" PRIu64, before, after, peak);
  for (std::uint64_t bytes : afterRound) std::printf(" %" PRIu64, bytes);
  std::printf("\n");
  return 0;
}

struct ResidentProbe {
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  // The highest resident size while the data was loaded or opened.
  std::uint64_t peak = 0;
  // After each round of the long-lived probe.
  std::vector<std::uint64_t> afterRound;
};

std::optional<ResidentProbe> spawnRssChild(const std::string& mode, const std::string& engine,
                                           const fs::path& dir, std::size_t n) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::string count = std::to_string(n);
    std::string dirText = dir.string();
    const char* argv[] = {"compare_bench", "--rss-child", mode.c_str(), engine.c_str(),
                          dirText.c_str(), count.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    std::_Exit(127);
  }
  ::close(pipeFds[1]);
  std::string output = readAll(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ResidentProbe probe;
  std::istringstream in(output);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(in >> probe.before >> probe.after >> probe.peak)) {
    return std::nullopt;
  }
  for (std::uint64_t bytes = 0; in >> bytes;) probe.afterRound.push_back(bytes);
  return probe;
}

void measureResidentMemory(std::size_t n, const fs::path& base, const std::vector<EngineInfo>& engines,
                           bool jsonOnly) {
  struct Probe {
    std::string engine;
    std::string mode;
  };
  const std::vector<Probe> probes = {{"tesk", "put"},       {"tesk", "open"},       {"tesk", "rounds"},
                                     {"append-log", "put"}, {"append-log", "open"}, {"std-map", "put"}};
  const std::size_t raw = Dataset(1).keyValueBytes();
  std::vector<std::string> json;
  if (!jsonOnly) {
    std::printf(
        "\nResident memory after loading N = %zu entries (key+value %zu bytes each), in fresh processes\n", n,
        raw);
    std::printf("Peak: the highest resident size while loading or opening, above the size before.\n");
    std::printf("Peak / (box + file): the peak while opening against the opened store plus its files.\n");
    std::printf("%-12s %-6s %14s %14s %12s %10s %12s %20s\n", "engine", "after", "RSS before", "RSS after",
                "bytes/entry", "/ raw", "peak/entry", "peak / (box + file)");
  }
  std::optional<TempDir> dir;
  std::string current;
  for (const Probe& probe : probes) {
    bool selected = std::any_of(engines.begin(), engines.end(),
                                [&](const EngineInfo& e) { return e.name == probe.engine; });
    if (!selected) continue;
    // The long-lived probe starts from an empty store of its own.
    if (probe.engine != current || probe.mode == "rounds") {
      dir.reset();
      dir.emplace(base, "compare");
      current = probe.engine;
    }
    std::fprintf(stderr, "[rss] %s %s, N=%zu\n", probe.engine.c_str(), probe.mode.c_str(), n);
    auto result = spawnRssChild(probe.mode, probe.engine, dir->path(), n);
    if (!result) {
      std::fprintf(stderr, "[rss] %s %s failed\n", probe.engine.c_str(), probe.mode.c_str());
      continue;
    }
    const double delta = static_cast<double>(result->after) - static_cast<double>(result->before);
    const double perEntry = delta / static_cast<double>(n);
    const double peak = static_cast<double>(result->peak) - static_cast<double>(result->before);
    const double peakPerEntry = peak / static_cast<double>(n);
    const bool opening = probe.mode == "open";
    const double files = opening ? static_cast<double>(directoryBytes(dir->path())) : 0;
    if (!jsonOnly) {
      std::printf("%-12s %-6s %14" PRIu64 " %14" PRIu64 " %12.1f %9.2fx %12.1f %20s\n", probe.engine.c_str(),
                  probe.mode.c_str(), result->before, result->after, perEntry,
                  perEntry / static_cast<double>(raw), peakPerEntry,
                  opening ? ratio(peak, delta + files).c_str() : "");
    }
    // Bytes per entry after each round of the long-lived probe: they must
    // level off, not grow round over round.
    std::string rounds;
    for (std::uint64_t bytes : result->afterRound) {
      char figure[32];
      std::snprintf(
          figure, sizeof figure, "%s%.1f", rounds.empty() ? "" : ", ",
          (static_cast<double>(bytes) - static_cast<double>(result->before)) / static_cast<double>(n));
      rounds += figure;
    }
    if (!jsonOnly && !rounds.empty())
      std::printf("%-12s   bytes/entry after each round: %s\n", "", rounds.c_str());
    char line[384];
    std::snprintf(line, sizeof line,
                  "{\"workload\": \"rss-after-%s\", \"n\": %zu, \"engine\": \"%s\", \"bytes\": %.0f, "
                  "\"bytes_per_entry\": %.1f, \"key_value_bytes_per_entry\": %zu, \"peak_bytes\": %.0f, "
                  "\"peak_bytes_per_entry\": %.1f, \"file_bytes\": %.0f",
                  probe.mode.c_str(), n, probe.engine.c_str(), delta, perEntry, raw, peak, peakPerEntry,
                  files);
    json.push_back(std::string(line) +
                   (rounds.empty() ? "}" : ", \"rounds_bytes_per_entry\": [" + rounds + "]}"));
  }
  for (const std::string& line : json) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------

struct Options {
  std::vector<std::size_t> sizes;
  int runs = 3;
  std::vector<std::string> engines;
  fs::path base = fs::temp_directory_path();
  std::size_t rssN = 1000000;
  bool jsonOnly = false;
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--runs") {
      options.runs = std::stoi(next());
    } else if (arg == "--engines") {
      options.engines = split(next());
    } else if (arg == "--dir") {
      options.base = next();
    } else if (arg == "--rss-n") {
      options.rssN = std::stoull(next());
    } else if (arg == "--json-only") {
      options.jsonOnly = true;
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
      options.sizes.push_back(std::stoull(arg));
    } else {
      throw std::invalid_argument("unknown argument " + arg);
    }
  }
  if (options.sizes.empty()) options.sizes.push_back(100000);
  if (options.runs < 1) throw std::invalid_argument("--runs must be at least 1");
  return options;
}

int run(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--rss-child") {
    return rssChild(argv[2], argv[3], argv[4], std::stoull(argv[5]));
  }
  Options options = parse(argc, argv);

  std::vector<EngineInfo> engines;
  for (EngineInfo& e : allEngines()) {
    if (options.engines.empty() ||
        std::find(options.engines.begin(), options.engines.end(), e.name) != options.engines.end()) {
      engines.push_back(std::move(e));
    }
  }
  if (engines.empty()) throw std::invalid_argument("no engine selected");
  fs::create_directories(options.base);

  int failures = 0;
  for (std::size_t n : options.sizes) {
    std::fprintf(stderr, "[N=%zu] generating data\n", n);
    Dataset data(n);
    std::string loadBefore = loadAverage();
    // Run r of every engine before run r + 1 of any, so that a change in the
    // machine's load falls on all of them alike.
    std::map<std::string, std::vector<RunFigures>> runs;
    std::map<std::string, std::string> failed;
    for (int r = 0; r < options.runs; ++r) {
      for (const EngineInfo& info : engines) {
        if (failed.count(info.name) != 0) continue;
        auto start = Clock::now();
        try {
          runs[info.name].push_back(runInChild(info, data, options.base));
        } catch (const std::exception& error) {
          std::fprintf(stderr, "[N=%zu] %s FAILED: %s\n", n, info.name.c_str(), error.what());
          failed[info.name] = error.what();
          ++failures;
          continue;
        }
        std::fprintf(stderr, "[N=%zu] %s run %d/%d: %.1f s\n", n, info.name.c_str(), r + 1, options.runs,
                     std::chrono::duration<double>(Clock::now() - start).count());
      }
    }
    Results results;
    for (const EngineInfo& info : engines) {
      if (failed.count(info.name) != 0) continue;
      std::map<std::string, Figure> figures = medians(runs[info.name]);
      if (!info.keepsFiles) {
        for (const FigureKind& kind : figureKinds()) {
          if (kind.needsFile) figures.erase(kind.workload);
        }
      }
      results[info.name] = std::move(figures);
    }
    if (!options.jsonOnly) printTable(n, data, engines, results, loadBefore);
    if (!options.jsonOnly) std::printf("\n");
    printJson(n, engines, results);
  }

  if (options.rssN > 0) measureResidentMemory(options.rssN, options.base, engines, options.jsonOnly);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace compare

int main(int argc, char** argv) {
  try {
    return compare::run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "compare_bench: %s\n", error.what());
    return 2;
  }
}
