// Time to the first frame: the program `todo`, started offscreen with a home
// folder of its own, against two programs in the same run: an empty Qt Quick
// window (empty_window), and a Material ApplicationWindow with one Text set
// up with the application's style and fonts (material_window), which is
// what any program with this look pays before it draws anything of its own.
// Usage:
//
//   first_frame_bench [--runs R] [--queues Q] [--items I] [--dir PATH]
//                     [--todo PATH] [--empty PATH] [--material PATH]
//                     [--json-only] [--write-boxes DIR]
//
// The application is started with no box yet (a first start, which writes
// the initial data), over a box of Q queues of I items (default 10 x 200) as
// the queue store writes it, and over the same box with the 60 dead copies
// of the list that it may hold just before the engine compacts it (the
// largest file a start may have to read). Each start gets fresh home,
// documents and runtime folders; the QML disk cache is shared by all starts
// and warmed by one untimed round, as on a machine where the programs have
// run before. Run r of every program comes before run r + 1 of any. Each
// figure is the median of R starts (default 10), with its spread: the
// slowest start minus the fastest, over the median.
//
// The time runs from just before the fork to the moment the program reports
// its first frame, so it includes loading the program and its libraries.
// The report needs no code in the programs: Qt's scene graph logs every
// frame it has rendered and handed to the window in the category
// qt.scenegraph.time.renderloop, and QT_LOGGING_RULES turns that category
// on; its first line is the first frame. The program is then killed, and
// the processor time it had used (all threads, user and system) is read
// with it: a figure that a busy machine moves much less than the time.
//
// --write-boxes DIR only writes the two box files into DIR/compact and
// DIR/dead (each a phonebox.tesk for a documents folder) and prints their
// paths, so that one start over them can be profiled by hand.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "data/data_base.h"
#include "sample_queues.h"
#include "temp_dir.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

extern char** environ;

namespace todo::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ::bench::TempDir;

constexpr std::chrono::seconds kStartTimeout{60};
constexpr const char* kFrameCategory = "qt.scenegraph.time.renderloop";
constexpr const char* kStartFailure = "Todo cannot start";
// Dead copies of "QUEUES" a box may hold without being compacted: the
// engine compacts once more than 60 frames are dead.
constexpr std::size_t kMostDeadCopies = 60;

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// ---------------------------------------------------------------------------
// Box files

// Writes the sample queues through the queue store into `directory`, then
// `deadCopies` more copies of the same list, as that many changes would
// have left the file; returns the box file.
fs::path prepareBox(const fs::path& directory, std::size_t queues, std::size_t items,
                    std::size_t deadCopies) {
  fs::create_directories(directory);
  tesk::RunLoop loop;
  tesk::Tesk().init(directory.string());
  std::shared_ptr<tesk::BoxBase> box = loop.run(tesk::Tesk().openBox(kBoxName));
  {
    QueueDataBase store(box);
    store.queues = sampleQueues(queues, items);
    store.update();
    store.updateQueue(0);
    for (std::size_t i = 0; i < deadCopies; ++i) store.update();
  }
  loop.runUntilIdle();
  loop.run(box->close());
  loop.runUntilIdle();
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() == ".tesk") return entry.path();
  }
  throw std::runtime_error("no box file in " + directory.string());
}

// ---------------------------------------------------------------------------
// Starting a program

struct Scenario {
  std::string engine;  // "todo", "empty-window" or "material-window"
  std::string box;     // what the documents folder holds at the start
  std::size_t n = 0;   // items in the box
  fs::path program;
  fs::path boxFile;  // copied into the documents folder; empty for none
};

std::vector<std::string> childEnvironment(const fs::path& run, const fs::path& cache) {
  const std::map<std::string, std::string> overrides = {
      {"HOME", (run / "home").string()},
      {"XDG_CONFIG_HOME", (run / "home" / ".config").string()},
      {"XDG_DATA_HOME", (run / "home" / ".local" / "share").string()},
      {"XDG_CACHE_HOME", cache.string()},
      {"XDG_RUNTIME_DIR", (run / "runtime").string()},
      // The single-instance socket goes here and leaves with the run.
      {"TMPDIR", (run / "tmp").string()},
      {"QT_QPA_PLATFORM", "offscreen"},
      {"QT_LOGGING_RULES", std::string(kFrameCategory) + ".debug=true"},
      {"QT_MESSAGE_PATTERN", "%{category}: %{message}"},
      {"QT_FORCE_STDERR_LOGGING", "1"},
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (overrides.count(name) == 0 && name != "QSG_RENDER_TIMING") env.push_back(entry);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

// One start: the milliseconds until the first frame, and the processor
// time the program had used by the time it was killed just after it (all
// its threads, user and system): on a busy machine the first grows with
// the load, the second much less.
struct Start {
  double ms = 0;
  double cpuMs = 0;
};

// Starts the scenario's program in fresh folders under `base`.
Start startOnce(const Scenario& scenario, const fs::path& base, const fs::path& cache) {
  TempDir run(base, "todo-first-frame");
  const fs::path documents = run.path() / "home" / "Documents";
  fs::create_directories(documents);
  fs::create_directories(run.path() / "tmp");
  fs::create_directories(run.path() / "runtime");
  fs::permissions(run.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  if (!scenario.boxFile.empty()) { fs::copy_file(scenario.boxFile, documents / scenario.boxFile.filename()); }

  std::vector<std::string> env = childEnvironment(run.path(), cache);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = scenario.program.string();
  char* argv[] = {program.data(), nullptr};

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::dup2(fds[1], 2);
    ::execve(argv[0], argv, envp.data());
    _exit(127);
  }
  ::close(fds[1]);

  std::string output;
  std::size_t scanned = 0;
  double elapsedMs = -1;
  const auto deadline = start + kStartTimeout;
  while (elapsedMs < 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the program ended
    const auto now = Clock::now();
    output.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = output.find('\n', scanned)) != std::string::npos; scanned = end + 1) {
      if (output.compare(scanned, std::strlen(kFrameCategory), kFrameCategory) == 0) {
        elapsedMs = std::chrono::duration<double, std::milli>(now - start).count();
        break;
      }
    }
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ::close(fds[0]);
  if (elapsedMs < 0) {
    throw std::runtime_error(scenario.program.string() + " (" + scenario.box +
                             ") showed no frame; it wrote:\n" + output);
  }
  // A start that cannot open the box says so before it shows its message
  // window, whose frame is not the one measured here.
  if (output.find(kStartFailure) != std::string::npos) {
    throw std::runtime_error(scenario.program.string() + " (" + scenario.box + ") did not start:\n" + output);
  }
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return {elapsedMs, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

// ---------------------------------------------------------------------------

struct Options {
  std::size_t runs = 10;
  std::size_t queues = kDefaultQueueCount;
  std::size_t items = kDefaultItemCount;
  fs::path base = fs::temp_directory_path();
  fs::path todo = TODO_PROGRAM;
  fs::path empty = EMPTY_WINDOW_PROGRAM;
  fs::path material = MATERIAL_WINDOW_PROGRAM;
  bool jsonOnly = false;
  fs::path writeBoxes;
};

[[noreturn]] void usage(const std::string& message) {
  std::fprintf(stderr,
               "%s\nusage: first_frame_bench [--runs R] [--queues Q] [--items I] [--dir PATH]\n"
               "                         [--todo PATH] [--empty PATH] [--material PATH]\n"
               "                         [--json-only] [--write-boxes DIR]\n",
               message.c_str());
  std::exit(2);
}

std::size_t count(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) usage("not a count: " + std::string(text));
  return static_cast<std::size_t>(value);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value for " + arg);
      return argv[++i];
    };
    if (arg == "--runs") {
      options.runs = count(value());
    } else if (arg == "--queues") {
      options.queues = count(value());
    } else if (arg == "--items") {
      options.items = count(value());
    } else if (arg == "--dir") {
      options.base = value();
    } else if (arg == "--todo") {
      options.todo = value();
    } else if (arg == "--empty") {
      options.empty = value();
    } else if (arg == "--material") {
      options.material = value();
    } else if (arg == "--json-only") {
      options.jsonOnly = true;
    } else if (arg == "--write-boxes") {
      options.writeBoxes = value();
    } else {
      usage("unknown argument " + arg);
    }
  }
  return options;
}

// The median of a series of starts, its extremes, and its spread: the
// slowest minus the fastest, over the median.
struct Summary {
  double median = 0;
  double min = 0;
  double max = 0;
  double spread() const { return median > 0 ? (max - min) / median : 0; }
};

Summary summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  const double med = values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  return {med, values.front(), values.back()};
}

int writeBoxes(const Options& options) {
  for (const auto& [name, deadCopies] :
       {std::pair{"compact", std::size_t{0}}, std::pair{"dead", kMostDeadCopies}}) {
    const fs::path box = prepareBox(options.writeBoxes / name, options.queues, options.items, deadCopies);
    std::printf("%s\n", box.string().c_str());
  }
  return 0;
}

int runBench(const Options& options) {
  TempDir work(options.base, "todo-first-frame");
  const fs::path cache = work.path() / "cache";
  fs::create_directories(cache);

  const std::size_t n = options.queues * options.items;
  const std::string size = std::to_string(options.queues) + "x" + std::to_string(options.items);
  const fs::path compact = prepareBox(work.path() / "compact", options.queues, options.items, 0);
  const fs::path dead = prepareBox(work.path() / "dead", options.queues, options.items, kMostDeadCopies);

  // The first two are the references the others are set against.
  constexpr std::size_t kEmpty = 0;
  constexpr std::size_t kMaterial = 1;
  const std::vector<Scenario> scenarios = {
      {"empty-window", "none", 0, options.empty, {}},
      {"material-window", "none", 0, options.material, {}},
      {"todo", "fresh", 0, options.todo, {}},
      {"todo", size, n, options.todo, compact},
      {"todo", size + "+" + std::to_string(kMostDeadCopies) + "-dead", n, options.todo, dead},
  };

  std::fprintf(stderr, "[first-frame] warming up\n");
  for (const Scenario& s : scenarios) startOnce(s, work.path(), cache);
  std::vector<std::vector<double>> times(scenarios.size());
  std::vector<std::vector<double>> cpu(scenarios.size());
  for (std::size_t r = 0; r < options.runs; ++r) {
    std::fprintf(stderr, "[first-frame] run %zu of %zu\n", r + 1, options.runs);
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      const Start start = startOnce(scenarios[i], work.path(), cache);
      times[i].push_back(start.ms);
      cpu[i].push_back(start.cpuMs);
    }
  }

  std::vector<Summary> time(scenarios.size());
  std::vector<Summary> cpuTime(scenarios.size());
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    time[i] = summarize(times[i]);
    cpuTime[i] = summarize(cpu[i]);
  }
  std::vector<std::string> json;
  if (!options.jsonOnly) {
    std::printf(
        "Time to the first frame, offscreen, from the fork; median of %zu starts each, with its\n"
        "spread (slowest minus fastest, over the median); cpu: processor time the program had\n"
        "used by then, all threads; x material: over the Material window with one text\n",
        options.runs);
    std::printf("%-15s %-18s %10s %9s %8s %8s %7s %8s %7s %9s %8s %8s %8s\n", "program", "box", "box bytes",
                "median ms", "min ms", "max ms", "spread", "cpu ms", "spread", "- empty", "x empty",
                "x mater.", "cpu x m.");
  }
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const Scenario& s = scenarios[i];
    const Summary& t = time[i];
    const Summary& c = cpuTime[i];
    const double minusEmpty = t.median - time[kEmpty].median;
    const double xEmpty = t.median / time[kEmpty].median;
    const double xMaterial = t.median / time[kMaterial].median;
    const double cpuXEmpty = c.median / cpuTime[kEmpty].median;
    const double cpuXMaterial = c.median / cpuTime[kMaterial].median;
    const std::uintmax_t bytes = s.boxFile.empty() ? 0 : fs::file_size(s.boxFile);
    if (!options.jsonOnly) {
      std::printf("%-15s %-18s %10ju %9.1f %8.1f %8.1f %6.0f%% %8.1f %6.0f%% %9.1f %8.2f %8.2f %8.2f\n",
                  s.engine.c_str(), s.box.c_str(), bytes, t.median, t.min, t.max, 100 * t.spread(), c.median,
                  100 * c.spread(), minusEmpty, xEmpty, xMaterial, cpuXMaterial);
    }
    char line[768];
    std::snprintf(line, sizeof line,
                  "{\"workload\": \"first-frame\", \"n\": %zu, \"engine\": \"%s\", \"box\": \"%s\", "
                  "\"box_bytes\": %ju, \"runs\": %zu, \"median_ms\": %.1f, \"min_ms\": %.1f, "
                  "\"max_ms\": %.1f, \"spread\": %.2f, \"minus_empty_ms\": %.1f, \"x_empty\": %.2f, "
                  "\"x_material\": %.2f, \"cpu_median_ms\": %.1f, \"cpu_spread\": %.2f, "
                  "\"cpu_x_empty\": %.2f, \"cpu_x_material\": %.2f}",
                  s.n, s.engine.c_str(), s.box.c_str(), bytes, options.runs, t.median, t.min, t.max,
                  t.spread(), minusEmpty, xEmpty, xMaterial, c.median, c.spread(), cpuXEmpty, cpuXMaterial);
    json.push_back(line);
  }
  if (!options.jsonOnly) std::printf("\n");
  for (const std::string& line : json) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace todo::bench

int main(int argc, char** argv) {
  try {
    const todo::bench::Options options = todo::bench::parse(argc, argv);
    if (!options.writeBoxes.empty()) return todo::bench::writeBoxes(options);
    return todo::bench::runBench(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "first_frame_bench: %s\n", e.what());
    return 1;
  }
}
