// One scenario of a box's life (single writes, batches, a deletion, writes
// in flight together, an automatic and a requested compaction, a close and
// a reopening) run again and again with one thing going wrong each time:
// every file-system call it makes in turn, failed once, failed from then on,
// and for writes cut short; then every allocation it makes in turn. After
// each run, with the faults gone, the box must be usable, hold exactly what
// its model says (every write that succeeded, none of those that failed
// before their append committed them, nothing half), compact again, and
// load the same content when opened anew.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/vm/backend_manager.h"
#include "backend/vm/storage_backend_vm.h"
#include "box/box_base_impl.h"
#include "box/key_comparator.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/memory_file_system.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

// The allocation sweep replaces the global operator new with one that can
// fail the n-th allocation of this thread. AddressSanitizer brings its own
// operator new, which keeps its bookkeeping of every block; the sweep is
// left out there rather than taking that checking away from every test of
// the binary.
#if defined(__SANITIZE_ADDRESS__)
#define TESK_ALLOCATION_SWEEP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESK_ALLOCATION_SWEEP 0
#endif
#endif
#ifndef TESK_ALLOCATION_SWEEP
#define TESK_ALLOCATION_SWEEP 1
#endif

namespace {

#if TESK_ALLOCATION_SWEEP
// Off unless armed, and only on the arming thread. The test arms it only
// around the engine's own calls, so that its own bookkeeping is not swept.
struct AllocationFaults {
  // Whether allocations are being swept.
  static inline thread_local bool sweeping = false;
  static inline thread_local bool armed = false;
  static inline thread_local std::int64_t count = 0;
  // The allocation that fails (1: the first once armed), or 0 for none.
  static inline thread_local std::int64_t failing = 0;
  static inline thread_local bool failed = false;
};

// Counts (and may fail) the allocations of the scope while a sweep runs.
class Armed {
 public:
  Armed() : was_(AllocationFaults::armed) { AllocationFaults::armed = AllocationFaults::sweeping; }
  ~Armed() { AllocationFaults::armed = was_; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;

 private:
  bool was_;
};

#else
// Nothing to arm where allocations are not swept.
class Armed {
 public:
  Armed() {}
};
#endif

}  // namespace

#if TESK_ALLOCATION_SWEEP
// The blocks come from malloc and go back to free, in pairs that the
// compiler cannot see through these replacements.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (AllocationFaults::armed && ++AllocationFaults::count == AllocationFaults::failing) {
    AllocationFaults::failed = true;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
#endif

namespace tesk {
namespace {

using Operation = FaultInjectingFileSystem::Operation;

// Compacts once six frames are dead, so that the scenario's overwrites make
// one automatic compaction without dozens of writes.
bool sweepStrategy(std::int64_t, std::int64_t deletedEntries) { return deletedEntries >= 6; }

// A box whose raw write path is open to the test, for deletions.
class SweepBox : public BoxImpl {
 public:
  using BoxBaseImpl::_writeFrames;
  using BoxImpl::BoxImpl;
};

struct KeyLess {
  bool operator()(const Key& a, const Key& b) const { return defaultKeyComparator(a, b) < 0; }
};
using Contents = std::map<Key, Value, KeyLess>;

// One write of the scenario: what it does to each key (no value: a
// deletion), its frames once it has begun, and its result.
struct Write {
  std::vector<std::pair<Key, std::optional<Value>>> effects;
  std::vector<FramePtr> frames;
  Future<void> result;
  bool changedNothing = false;
};

class FailureSweepTest : public ::testing::Test {
 protected:
  // Failures that the scenario does not wait for are expected here.
  void SetUp() override {
    previousHook_ = setUnhandledErrorHook([](std::exception_ptr) {});
  }
  void TearDown() override { setUnhandledErrorHook(previousHook_); }

  // A fresh, empty world for one run.
  void reset() {
    box.reset();
    loop.runUntilIdle();
    memory = std::make_shared<MemoryFileSystem>(loop);
    faults = std::make_shared<FaultInjectingFileSystem>(memory);
    registry = std::make_unique<TeskImpl>();
    registry->init("/db", faults);
    model.clear();
    nextValue = 0;
  }

  // Opens the box as the registry does, with the sweep's strategy; a failed
  // opening closes what it had made.
  std::shared_ptr<SweepBox> openBox(std::shared_ptr<FileSystem> shared) {
    std::shared_ptr<SweepBox> opened;
    std::exception_ptr failure;
    try {
      Armed armed;
      auto manager = BackendManager::select(std::move(shared));
      std::shared_ptr<StorageBackend> backend = loop.run(manager->open("b", std::string("/db")));
      opened = std::make_shared<SweepBox>(registry.get(), "b", defaultKeyComparator, sweepStrategy,
                                          std::move(backend));
      loop.run(opened->initialize());
    } catch (...) { failure = std::current_exception(); }
    if (failure) {
      if (opened) settle([&] { return opened->close(); });
      loop.runUntilIdle();
      std::rethrow_exception(failure);
    }
    return opened;
  }

  bool tryOpen() {
    try {
      box = openBox(faults);
      return true;
    } catch (...) { return false; }
  }

  Contents contents() const {
    Contents now;
    for (const auto& entry : box->keystore().entries()) now.emplace(entry.key(), entry.value()->value());
    return now;
  }

  // Runs an operation that is not a write to its end; whether it failed.
  bool settle(const std::function<Future<void>()>& operation) {
    Future<void> result;
    try {
      Armed armed;
      result = operation();
    } catch (...) {
      return false;  // failed before it began
    }
    try {
      Armed armed;
      loop.run(result);
      return true;
    } catch (const std::logic_error& e) {
      if (std::string(e.what()).find("ran dry") != std::string::npos) ADD_FAILURE() << "never settles";
      return false;
    } catch (...) { return false; }
  }

  Value value() { return Value(nextValue++); }

  // Starts a write; a write that fails at once must have changed nothing.
  Write begin(std::vector<std::pair<Key, std::optional<Value>>> effects) {
    Write write;
    write.effects = std::move(effects);
    const Contents before = contents();
    std::vector<KeyedFrame> deletions;
    Entries entries;
    for (const auto& [key, v] : write.effects) {
      if (v) {
        entries.emplace_back(key, *v);
      } else {
        deletions.push_back(KeyedFrame::deletion(key));
      }
    }
    FrameBatch batch;
    for (const KeyedFrame& frame : deletions) batch.push_back(frame);
    try {
      Armed armed;
      if (!batch.empty()) {
        write.result = box->_writeFrames(std::move(batch));
      } else if (entries.size() == 1) {
        write.result = box->put(std::move(entries[0].first), std::move(entries[0].second));
      } else {
        write.result = box->putAll(std::move(entries));
      }
    } catch (...) {
      ADD_FAILURE() << "a write threw instead of failing its result";
      write.result = Future<void>::failed(std::current_exception());
    }
    if (write.result.isReady()) {
      // Failed at once, or deleted only absent keys (an earlier write of
      // them failed): either way nothing changed.
      EXPECT_EQ(contents(), before) << "a write that ended at once left a trace";
      if (!write.result.hasError()) {
        for (const auto& [key, v] : write.effects) EXPECT_TRUE(!v && !before.contains(key));
      }
      write.result.ignoreError();
      write.changedNothing = true;
      return write;
    }
    for (const auto& [key, v] : write.effects) {
      if (v) {
        write.frames.push_back(box->keystore().get(key));
      } else {
        for (const KeyedFrame& frame : deletions) {
          if (frame.key == key) write.frames.push_back(frame.frame);
        }
      }
    }
    return write;
  }

  // Waits for the writes, in the order they were made, and brings the model
  // up to date: a write is in the box when its append committed it (its
  // frames then have their place in the file); one that succeeded must
  // have been committed. A committed write may still fail, when the
  // compaction it made due fails.
  void finish(std::vector<Write>& writes) {
    for (Write& write : writes) {
      try {
        Armed armed;
        loop.run(write.result);
      } catch (const std::logic_error& e) {
        if (std::string(e.what()).find("ran dry") != std::string::npos)
          ADD_FAILURE() << "a write never settles";
      } catch (...) {}
    }
    for (Write& write : writes) {
      if (write.changedNothing) continue;
      bool committed = !write.frames.empty() && write.frames[0] != nullptr && write.frames[0]->offset != -1;
      for (const FramePtr& frame : write.frames) {
        EXPECT_EQ(frame != nullptr && frame->offset != -1, committed) << "a batch was written in part";
      }
      if (!write.result.hasError()) {
        EXPECT_TRUE(committed) << "a write succeeded without reaching the file";
      }
      if (!committed) continue;
      for (const auto& [key, v] : write.effects) {
        if (v) {
          model[key] = *v;
        } else {
          model.erase(key);
        }
      }
    }
  }

  void writeAll(std::vector<std::vector<std::pair<Key, std::optional<Value>>>> batches) {
    std::vector<Write> writes;
    for (auto& batch : batches) writes.push_back(begin(std::move(batch)));
    finish(writes);
  }

  // The scenario. It goes on after failures, as an application would.
  void scenario() {
    if (!tryOpen()) return;
    writeAll({{{"a", value()}}});
    writeAll({{{"b", value()}, {"c", value()}, {Key(7), value()}}});
    // In flight together: single writes and a batch over the same keys.
    writeAll({{{"a", value()}}, {{"b", value()}}, {{"e", value()}}, {{"c", value()}, {"f", value()}}});
    writeAll({{{Key(7), std::nullopt}}});
    // A batch that displaces more frames than its records keep inline, so
    // that recording what it displaced needs memory of its own: written
    // once to add the keys, once to replace them.
    for (int round = 0; round < 2; ++round) {
      std::vector<std::pair<Key, std::optional<Value>>> many;
      for (char c = 'a'; c < 'm'; ++c) many.emplace_back(Key(std::string{'k', c}), value());
      writeAll({std::move(many)});
    }
    // Overwrites until the sixth dead frame makes a compaction due.
    for (int i = 0; i < 3; ++i) writeAll({{{"a", value()}}});
    // A compaction asked for between two writes.
    {
      std::vector<Write> writes;
      writes.push_back(begin({{"g", value()}}));
      Future<void> compaction;
      bool compactionStarted = true;
      try {
        Armed armed;
        compaction = box->compact();
      } catch (...) { compactionStarted = false; }
      writes.push_back(begin({{"a", value()}}));
      finish(writes);
      if (compactionStarted) settle([&] { return compaction; });
    }
    settle([&] { return box->close(); });
    box.reset();
    {
      Armed armed;
      loop.runUntilIdle();
    }
    tryOpen();
  }

  // With the faults gone: the box (opened again if the scenario left it
  // closed) holds its model, takes writes, compacts to its live frames, and
  // opens again with the same content.
  void check(const std::string& run) {
    SCOPED_TRACE(run);
    try {
      checkBox();
    } catch (const std::exception& e) { ADD_FAILURE() << e.what(); }
  }

  void checkBox() {
    faults->clearFaults();
    loop.runUntilIdle();
    if (!box || !box->isOpen()) {
      box.reset();
      loop.runUntilIdle();
      box = openBox(faults);
    }
    ASSERT_EQ(contents(), model);
    std::vector<Write> writes;
    writes.push_back(begin({{"a", value()}}));
    writes.push_back(begin({{"a", value()}, {"h", value()}}));
    finish(writes);
    ASSERT_FALSE(writes[0].result.hasError());
    ASSERT_FALSE(writes[1].result.hasError());
    ASSERT_EQ(contents(), model);
    loop.runUntilIdle();
    if (box->keystore().deletedEntries() == 0) {
      // The writes made a compaction due, and it ran: one more dead frame
      // for the one asked for.
      std::vector<Write> more;
      more.push_back(begin({{"a", value()}}));
      finish(more);
    }
    const std::size_t before = memory->file("/db/b.tesk")->size();
    loop.run(box->compact());
    std::int64_t live = 0;
    for (const auto& entry : box->keystore().entries()) live += entry.value()->length;
    const std::size_t after = memory->file("/db/b.tesk")->size();
    EXPECT_LT(after, before);
    EXPECT_EQ(static_cast<std::int64_t>(after), live);
    EXPECT_FALSE(memory->file("/db/b.teskc").has_value());
    loop.run(box->close());
    box.reset();
    box = openBox(memory);
    EXPECT_EQ(static_cast<StorageBackendVm&>(box->backend()).recoveryOffset(), -1);
    EXPECT_EQ(contents(), model);
    loop.run(box->close());
    box.reset();
    loop.runUntilIdle();
  }

  RunLoop loop;
  std::shared_ptr<MemoryFileSystem> memory;
  std::shared_ptr<FaultInjectingFileSystem> faults;
  std::unique_ptr<TeskImpl> registry;
  std::shared_ptr<SweepBox> box;
  Contents model;
  int nextValue = 0;

 private:
  UnhandledErrorHook previousHook_;
};

constexpr Operation kOperations[] = {
    Operation::DirectoryExists,
    Operation::CreateDirectories,
    Operation::FileExists,
    Operation::CreateFile,
    Operation::DeleteFile,
    Operation::Rename,
    Operation::ReadFile,
    Operation::Open,
    Operation::SyncDirectory,
    Operation::IsSameFile,
    Operation::Length,
    Operation::Position,
    Operation::SetPosition,
    Operation::Truncate,
    Operation::Read,
    Operation::Write,
    Operation::Sync,
    Operation::Lock,
    Operation::Close,
};

TEST_F(FailureSweepTest, EveryFailedFileCallLeavesABoxThatHoldsItsModel) {
  // The calls of an unfaulted run, operation by operation.
  reset();
  std::vector<std::int64_t> calls;
  scenario();
  for (Operation operation : kOperations) calls.push_back(faults->calls(operation));
  check("without faults");
  EXPECT_GT(calls[static_cast<std::size_t>(Operation::Rename)], 1) << "both compactions ran";

  struct Mode {
    const char* name;
    std::function<void(FaultInjectingFileSystem&, Operation, int)> inject;
    bool writesOnly;
  };
  const Mode modes[] = {
      {"once", [](FaultInjectingFileSystem& f, Operation op, int nth) { f.failCall(op, nth); }, false},
      {"from then on",
       [](FaultInjectingFileSystem& f, Operation op, int nth) {
         f.failCall(op, nth, "", FaultInjectingFileSystem::kEveryTime);
       },
       false},
      {"short", [](FaultInjectingFileSystem& f, Operation, int nth) { f.shortWrite(nth, 7); }, true},
  };
  int runs = 0;
  for (const Mode& mode : modes) {
    for (std::size_t i = 0; i < std::size(kOperations); ++i) {
      const Operation operation = kOperations[i];
      if (mode.writesOnly && operation != Operation::Write) continue;
      for (int nth = 1; nth <= calls[i]; ++nth) {
        reset();
        mode.inject(*faults, operation, nth);
        scenario();
        check(std::string(mode.name) + ": call " + std::to_string(nth) + " of operation " +
              std::to_string(static_cast<int>(operation)));
        ++runs;
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(runs, 100);
}

#if TESK_ALLOCATION_SWEEP
TEST_F(FailureSweepTest, EveryFailedAllocationLeavesABoxThatHoldsItsModel) {
  // Until a run makes fewer allocations than the one that fails.
  std::int64_t failing = 1;
  for (;; ++failing) {
    reset();
    AllocationFaults::count = 0;
    AllocationFaults::failing = failing;
    AllocationFaults::failed = false;
    AllocationFaults::sweeping = true;
    scenario();
    AllocationFaults::sweeping = false;
    const bool hit = AllocationFaults::failed;
    check("allocation " + std::to_string(failing));
    if (HasFatalFailure() || !hit) break;
    ASSERT_LT(failing, 100000) << "the scenario does not end";
  }
  EXPECT_GT(failing, 100) << "the scenario allocates";
}
#endif

}  // namespace
}  // namespace tesk
