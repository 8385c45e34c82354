// The application's write path at a realistic size: a box holding ten
// queues of 200 items each, laid down through the queue store as the
// application keeps it, then one operation of the home screen's state
// repeated many times. Each sample is the time from calling the operation
// to the settling of every box write it issued (a compaction that the write
// sets off included, since the write's result waits for it), with the bytes
// that reached the files and the number of times a file was forced to disk.
// Usage:
//
//   todo_write_bench [--iterations N] [--warmup W] [--queues Q] [--items I]
//                    [--loops qt,run] [--dir PATH] [--json-only]
//
// The writes settle on Qt's event loop through the application's adapter
// ("qt", as in the application) and on the engine's plain run loop ("run",
// the same work without Qt's event dispatch). Operations work on the first
// queue; adding and deleting undo each other untimed so that the data keeps
// its size. Prints a table, then one JSON line per figure.

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "data/data_base.h"
#include "pages/home.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/qt_event_loop.h"
#include "sample_queues.h"
#include "temp_dir.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/platform/file_system.h"
#include "tesk/tesk_impl.h"

namespace todo::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ::bench::TempDir;
using Operation = tesk::FaultInjectingFileSystem::Operation;

// A write that has not settled after this long is taken as lost.
constexpr std::chrono::seconds kWriteTimeout{60};

// ---------------------------------------------------------------------------
// Set-up

// Passes every call on to the real box and keeps the result of every write
// issued through it, so that the bench can tell when they have all settled.
class WatchingBox : public tesk::BoxBase {
 public:
  explicit WatchingBox(std::shared_ptr<tesk::BoxBase> box) : box_(std::move(box)) {}

  std::vector<tesk::Future<void>> writes;

  const std::string& name() const override { return box_->name(); }
  bool isOpen() const override { return box_->isOpen(); }
  bool lazy() const override { return box_->lazy(); }
  std::int64_t length() const override { return box_->length(); }
  tesk::Value get(const tesk::Key& key) const override { return box_->get(key); }
  bool containsKey(const tesk::Key& key) const override { return box_->containsKey(key); }
  tesk::Future<void> put(tesk::Key key, tesk::Value value) override {
    return keep(box_->put(std::move(key), std::move(value)));
  }
  tesk::Future<void> putAll(tesk::Entries entries) override { return keep(box_->putAll(std::move(entries))); }
  tesk::Future<std::int64_t> add(tesk::Value value) override { return box_->add(std::move(value)); }
  tesk::Future<void> compact() override { return box_->compact(); }
  tesk::Future<void> close() override { return box_->close(); }

 private:
  tesk::Future<void> keep(tesk::Future<void> written) {
    writes.push_back(written);
    return written;
  }

  std::shared_ptr<tesk::BoxBase> box_;
};

// The event loop the writes settle on, and how the bench turns it.
class Driver {
 public:
  virtual ~Driver() = default;
  virtual const char* name() const = 0;
  virtual tesk::EventLoop& loop() = 0;
  // Runs what is queued now, without waiting.
  virtual void turn() = 0;
  // Runs until nothing is queued.
  virtual void drain() = 0;

  // Turns the loop until `done` holds.
  void turnUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kWriteTimeout;
    while (!done()) {
      if (Clock::now() > deadline) throw std::runtime_error("a box write did not settle");
      turn();
    }
  }

  template <typename T>
  T wait(tesk::Future<T> future) {
    turnUntil([&] { return future.isReady(); });
    return future.get();
  }
};

// The application's own adapter onto Qt's event loop.
class QtDriver : public Driver {
 public:
  QtDriver() : loop_(QCoreApplication::instance()), scope_(loop_) {}
  const char* name() const override { return "qt"; }
  tesk::EventLoop& loop() override { return loop_; }
  void turn() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
  void drain() override {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

 private:
  QtEventLoop loop_;
  tesk::CurrentLoopScope scope_;
};

// The engine's plain run loop (it is the current loop while it lives).
class RunLoopDriver : public Driver {
 public:
  const char* name() const override { return "run"; }
  tesk::EventLoop& loop() override { return loop_; }
  void turn() override {
    if (!loop_.runOne()) throw std::logic_error("the event loop ran dry before the writes settled");
  }
  void drain() override { loop_.runUntilIdle(); }

 private:
  tesk::RunLoop loop_;
};

// ---------------------------------------------------------------------------
// Allocations: every call of operator new in the process is counted (see
// the replacements at the end of this file), the engine's and the store's
// values included; Qt's containers take their memory from malloc and are
// not. A figure that the machine's load does not move.

std::atomic<std::int64_t> allocations{0};

// ---------------------------------------------------------------------------
// Figures

struct Sample {
  double micros = 0;
  std::int64_t bytes = 0;
  std::int64_t syncs = 0;
  std::int64_t allocations = 0;
};

struct Figure {
  std::string workload;
  std::string loop;
  std::size_t n = 0;
  double medianMicros = 0;
  double p99Micros = 0;
  double maxMicros = 0;
  double medianBytes = 0;
  double meanBytes = 0;
  double syncsPerOp = 0;
  double medianAllocations = 0;
  std::size_t forcingOps = 0;  // samples in which a file was forced to disk
  // The median of those samples alone: what an operation costs when its
  // write sets off a compaction, which forces the new file to disk.
  double forcingMedianMicros = 0;
};

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

Figure summarize(std::string workload, std::string loop, const std::vector<Sample>& samples) {
  Figure f;
  f.workload = std::move(workload);
  f.loop = std::move(loop);
  f.n = samples.size();
  std::vector<double> micros;
  std::vector<double> forcingMicros;
  std::vector<double> bytes;
  std::vector<double> allocs;
  double bytesTotal = 0;
  std::int64_t syncs = 0;
  for (const Sample& s : samples) {
    micros.push_back(s.micros);
    bytes.push_back(static_cast<double>(s.bytes));
    allocs.push_back(static_cast<double>(s.allocations));
    bytesTotal += static_cast<double>(s.bytes);
    syncs += s.syncs;
    if (s.syncs > 0) forcingMicros.push_back(s.micros);
  }
  f.forcingOps = forcingMicros.size();
  std::sort(forcingMicros.begin(), forcingMicros.end());
  f.forcingMedianMicros = percentile(forcingMicros, 0.5);
  std::sort(micros.begin(), micros.end());
  std::sort(bytes.begin(), bytes.end());
  std::sort(allocs.begin(), allocs.end());
  f.medianAllocations = percentile(allocs, 0.5);
  f.medianMicros = percentile(micros, 0.5);
  f.p99Micros = percentile(micros, 0.99);
  f.maxMicros = micros.empty() ? 0 : micros.back();
  f.medianBytes = percentile(bytes, 0.5);
  f.meanBytes = samples.empty() ? 0 : bytesTotal / static_cast<double>(samples.size());
  f.syncsPerOp = samples.empty() ? 0 : static_cast<double>(syncs) / static_cast<double>(samples.size());
  return f;
}

// ---------------------------------------------------------------------------
// Operations

struct Options {
  std::size_t iterations = 1000;
  std::size_t warmup = 20;
  std::size_t queues = kDefaultQueueCount;
  std::size_t items = kDefaultItemCount;
  std::vector<std::string> loops = {"qt", "run"};
  fs::path base = fs::temp_directory_path();
  bool jsonOnly = false;
};

// One operation of the home screen: `act` is timed; `prepare` (before it)
// and `undo` (after it) are not, and their writes settle outside the timed
// span.
struct Step {
  const char* workload;
  std::function<void(MyHomePageState&, std::size_t)> prepare;
  std::function<void(MyHomePageState&, std::size_t)> act;
  std::function<void(MyHomePageState&, std::size_t)> undo;
};

std::size_t itemCount(MyHomePageState& state) { return static_cast<std::size_t>(state.items()->rowCount()); }

std::vector<Step> steps(const Options& options) {
  const std::size_t queues = options.queues;
  auto addItem = [](MyHomePageState& s, std::size_t i) {
    s.enqueue();
    s.setInputText(QString::fromStdString(sampleItemText(0, itemCount(s), i)));
  };
  auto deleteLast = [](MyHomePageState& s, std::size_t) {
    s.deleteItem(static_cast<qint64>(itemCount(s)) - 1);
  };
  return {
      {"toggle", nullptr,
       [](MyHomePageState& s, std::size_t i) { s.checkBoxChanged(static_cast<qint64>(i % itemCount(s))); },
       nullptr},
      {"edit",
       [](MyHomePageState& s, std::size_t i) {
         const auto item = static_cast<qint64>((i * 13) % itemCount(s));
         s.edit(item, s.itemText(item));
         s.setInputText(QString::fromStdString(sampleItemText(0, static_cast<std::size_t>(item), i + 1)));
       },
       [](MyHomePageState& s, std::size_t) { s.dialogSave(); }, nullptr},
      {"reorder", nullptr,
       [](MyHomePageState& s, std::size_t i) {
         const std::size_t count = itemCount(s);
         s.updateItemOrder(static_cast<qint64>((i * 17) % count),
                           static_cast<qint64>((i * 29 + count / 2) % (count + 1)));
       },
       nullptr},
      {"add", addItem, [](MyHomePageState& s, std::size_t) { s.dialogSave(); }, deleteLast},
      {"delete",
       [addItem](MyHomePageState& s, std::size_t i) {
         addItem(s, i);
         s.dialogSave();
       },
       deleteLast, nullptr},
      // Writes "QUEUE" only; the first queue is made current again at the end.
      {"switch-queue", nullptr,
       [queues](MyHomePageState& s, std::size_t i) { s.changeQueue(static_cast<qint64>((i + 1) % queues)); },
       nullptr},
  };
}

class WritePathBench {
 public:
  WritePathBench(const Options& options, Driver& driver)
      : options_(options),
        driver_(driver),
        dir_(options.base, "todo-write-bench") {}

  std::vector<Figure> run() {
    faults_ = std::make_shared<tesk::FaultInjectingFileSystem>(tesk::makePlatformFileSystem(driver_.loop()));
    tesk::Tesk().init(dir_.path().string(), faults_);
    layDown();

    // A later start over that file, as the application makes it.
    box_ = std::make_shared<WatchingBox>(driver_.wait(tesk::Tesk().openBox(kBoxName)));
    std::vector<Figure> figures;
    {
      MyHomePageState state(box_);
      if (itemCount(state) != options_.items) throw std::logic_error("the first queue is not current");
      for (const Step& step : steps(options_)) {
        for (std::size_t i = 0; i < options_.warmup; ++i) once(state, step, i);
        std::vector<Sample> samples;
        samples.reserve(options_.iterations);
        for (std::size_t i = 0; i < options_.iterations; ++i) {
          samples.push_back(once(state, step, options_.warmup + i));
        }
        figures.push_back(summarize(step.workload, driver_.name(), samples));
        if (state.selectedQueue() != 0) untimed([&] { state.changeQueue(0); });
        if (itemCount(state) != options_.items) throw std::logic_error("the first queue changed its size");
      }
      if (!state.notice().isEmpty()) throw std::runtime_error(state.notice().toStdString());
    }
    driver_.wait(box_->close());
    driver_.drain();
    return figures;
  }

 private:
  // The queues written through the queue store, as the application stores
  // them, then the box closed.
  void layDown() {
    auto box = driver_.wait(tesk::Tesk().openBox(kBoxName));
    {
      QueueDataBase store(box);
      store.queues = sampleQueues(options_.queues, options_.items);
      store.update();
      store.updateQueue(0);
    }
    driver_.drain();
    driver_.wait(box->close());
    driver_.drain();
  }

  Sample once(MyHomePageState& state, const Step& step, std::size_t i) {
    if (step.prepare) untimed([&] { step.prepare(state, i); });
    box_->writes.clear();
    const std::int64_t bytesBefore = faults_->bytesWritten();
    const std::int64_t syncsBefore = faults_->calls(Operation::Sync);
    const std::int64_t allocationsBefore = allocations.load(std::memory_order_relaxed);
    const auto start = Clock::now();
    step.act(state, i);
    driver_.turnUntil([&] { return allSettled(); });
    const auto end = Clock::now();
    const std::int64_t allocated = allocations.load(std::memory_order_relaxed) - allocationsBefore;
    // What the settled writes left queued (the store's own look at the
    // result) runs before the next sample.
    driver_.drain();
    checkWrites(step.workload, true);
    Sample sample;
    sample.micros = std::chrono::duration<double, std::micro>(end - start).count();
    sample.bytes = faults_->bytesWritten() - bytesBefore;
    sample.syncs = faults_->calls(Operation::Sync) - syncsBefore;
    sample.allocations = allocated;
    if (step.undo) untimed([&] { step.undo(state, i); });
    return sample;
  }

  void untimed(const std::function<void()>& action) {
    box_->writes.clear();
    action();
    driver_.turnUntil([&] { return allSettled(); });
    driver_.drain();
    checkWrites("untimed step", false);
  }

  bool allSettled() const {
    return std::all_of(box_->writes.begin(), box_->writes.end(),
                       [](const tesk::Future<void>& w) { return w.isReady(); });
  }

  void checkWrites(const char* what, bool mustWrite) const {
    if (mustWrite && box_->writes.empty()) throw std::logic_error(std::string(what) + " wrote nothing");
    for (const tesk::Future<void>& w : box_->writes) {
      if (w.hasError()) std::rethrow_exception(w.error());
    }
  }

  const Options& options_;
  Driver& driver_;
  TempDir dir_;
  std::shared_ptr<tesk::FaultInjectingFileSystem> faults_;
  std::shared_ptr<WatchingBox> box_;
};

// The cost of building the stored form of the queues alone, which every
// operation but switching the queue pays once.
Figure encodeFigure(const Options& options) {
  const std::vector<TodoQueue> queues = sampleQueues(options.queues, options.items);
  std::vector<Sample> samples;
  for (std::size_t i = 0; i < options.warmup + options.iterations; ++i) {
    const std::int64_t allocationsBefore = allocations.load(std::memory_order_relaxed);
    const auto start = Clock::now();
    const tesk::Value value = QueueDataBase::encodeQueues(queues);
    const auto end = Clock::now();
    const std::int64_t allocated = allocations.load(std::memory_order_relaxed) - allocationsBefore;
    if (value.getIf<tesk::List>()->items.size() != queues.size())
      throw std::logic_error("encoding lost queues");
    if (i >= options.warmup) {
      samples.push_back({std::chrono::duration<double, std::micro>(end - start).count(), 0, 0, allocated});
    }
  }
  return summarize("encode-queues", "none", samples);
}

// ---------------------------------------------------------------------------
// Output

void printTable(const Options& options, const std::vector<Figure>& figures) {
  std::printf(
      "Write path: %zu queues x %zu items, %zu operations each after %zu untimed; "
      "time from the call to its writes settling\n",
      options.queues, options.items, options.iterations, options.warmup);
  std::printf("%-5s %-14s %10s %10s %10s %13s %13s %9s %8s %12s %10s\n", "loop", "operation", "median us",
              "p99 us", "max us", "bytes/op med", "bytes/op mean", "syncs/op", "forcing", "forcing us",
              "allocs/op");
  for (const Figure& f : figures) {
    std::printf("%-5s %-14s %10.1f %10.1f %10.1f %13.0f %13.0f %9.3f %8zu %12.1f %10.0f\n", f.loop.c_str(),
                f.workload.c_str(), f.medianMicros, f.p99Micros, f.maxMicros, f.medianBytes, f.meanBytes,
                f.syncsPerOp, f.forcingOps, f.forcingMedianMicros, f.medianAllocations);
  }
  std::printf(
      "(bytes: written to the box's files, compactions included; forcing: operations during\n"
      " which a file was forced to disk, i.e. whose write set off a compaction, and their median;\n"
      " allocs: median count of operator new calls in the process during the operation)\n\n");
}

void printJson(const Options& options, const std::vector<Figure>& figures) {
  for (const Figure& f : figures) {
    // n is the number of items in the box, as in the other benchmarks;
    // ops the number of timed operations.
    std::printf(
        "{\"workload\": \"write-%s\", \"n\": %zu, \"engine\": \"todo\", \"loop\": \"%s\", "
        "\"queues\": %zu, \"ops\": %zu, \"median_us\": %.1f, \"p99_us\": %.1f, \"max_us\": %.1f, "
        "\"bytes_per_op_median\": %.0f, \"bytes_per_op_mean\": %.0f, \"syncs_per_op\": %.3f, "
        "\"forcing_ops\": %zu, \"forcing_median_us\": %.1f, \"allocs_per_op_median\": %.0f}\n",
        f.workload.c_str(), options.queues * options.items, f.loop.c_str(), options.queues, f.n,
        f.medianMicros, f.p99Micros, f.maxMicros, f.medianBytes, f.meanBytes, f.syncsPerOp, f.forcingOps,
        f.forcingMedianMicros, f.medianAllocations);
  }
  std::fflush(stdout);
}

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "%s\nusage: todo_write_bench [--iterations N] [--warmup W] [--queues Q] [--items I]\n"
               "                        [--loops qt,run] [--dir PATH] [--json-only]\n",
               message);
  std::exit(2);
}

std::size_t count(const char* text, bool allowZero) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || (!allowZero && value == 0)) usage("not a count");
  return static_cast<std::size_t>(value);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--iterations") {
      options.iterations = count(value(), false);
    } else if (arg == "--warmup") {
      options.warmup = count(value(), true);
    } else if (arg == "--queues") {
      options.queues = count(value(), false);
    } else if (arg == "--items") {
      options.items = count(value(), false);
    } else if (arg == "--loops") {
      options.loops.clear();
      std::string list = value();
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string name = list.substr(start, comma - start);
        if (name != "qt" && name != "run") usage(("unknown loop " + name).c_str());
        options.loops.push_back(name);
        start = comma + 1;
      }
    } else if (arg == "--dir") {
      options.base = value();
    } else if (arg == "--json-only") {
      options.jsonOnly = true;
    } else {
      usage(("unknown argument " + arg).c_str());
    }
  }
  // Switching needs a second queue.
  if (options.queues < 2) usage("--queues must be at least 2");
  return options;
}

}  // namespace
}  // namespace todo::bench

int main(int argc, char** argv) {
  using namespace todo::bench;
  const Options options = parse(argc, argv);
  int qtArgc = 1;
  QCoreApplication app(qtArgc, argv);
  try {
    std::vector<Figure> figures;
    for (const std::string& loop : options.loops) {
      std::fprintf(stderr, "[write] loop %s\n", loop.c_str());
      std::unique_ptr<Driver> driver;
      if (loop == "qt") {
        driver = std::make_unique<QtDriver>();
      } else {
        driver = std::make_unique<RunLoopDriver>();
      }
      std::vector<Figure> some = WritePathBench(options, *driver).run();
      figures.insert(figures.end(), some.begin(), some.end());
    }
    figures.push_back(encodeFigure(options));
    if (!options.jsonOnly) printTable(options, figures);
    printJson(options, figures);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "todo_write_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Counting replacements of the global allocation functions; the sized and
// array forms of the library forward to these.
void* operator new(std::size_t size) {
  todo::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
