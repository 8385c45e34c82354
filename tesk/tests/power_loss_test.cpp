#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "binary/frame_helper.h"
#include "box/box_base_impl.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/memory_file_system.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using CrashMode = FaultInjectingFileSystem::CrashMode;
using Image = std::map<std::string, Bytes>;
using Operation = FaultInjectingFileSystem::Operation;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// ---------------------------------------------------------------------------
// What a crash leaves of files and directory entries.

class CrashImageTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(Future<T> future) {
    return loop.run(std::move(future));
  }

  // "/d/a" holds "AAAA", forced, with a forced directory entry.
  std::unique_ptr<RandomAccessFile> forcedFile() {
    auto file = run(faults.open("/d/a", OpenMode::ReadWriteTruncate));
    run(file->write(bytesOf("AAAA")));
    run(file->sync());
    run(faults.syncDirectory("/d"));
    return file;
  }

  RunLoop loop;
  std::shared_ptr<MemoryFileSystem> memory = std::make_shared<MemoryFileSystem>(loop);
  FaultInjectingFileSystem faults{memory};

  void SetUp() override {
    run(memory->createDirectories("/d"));
    faults.trackPowerLoss();
  }
};

TEST_F(CrashImageTest, UnforcedAppendedBytesAreLostKeptZeroedOrGarbled) {
  auto file = forcedFile();
  run(file->write(bytesOf("bbbb")));

  struct Case {
    CrashMode mode;
    Bytes expected;
  };
  const Case cases[] = {
      {CrashMode::LoseUnforced, bytesOf("AAAA")},
      {CrashMode::KeepUnforced, bytesOf("AAAAbbbb")},
      {CrashMode::Zeros, Bytes({'A', 'A', 'A', 'A', 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    Image image = faults.crashImage(c.mode);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image["/d/a"], c.expected) << static_cast<int>(c.mode);
  }

  std::set<std::size_t> keptLengths;
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    const Bytes partly = faults.crashImage(CrashMode::PartlyKept, seed).at("/d/a");
    ASSERT_GE(partly.size(), 4u);
    EXPECT_EQ(textOf(partly), std::string("AAAAbbbb").substr(0, partly.size()));
    keptLengths.insert(partly.size());

    const Bytes garbage = faults.crashImage(CrashMode::Garbage, seed).at("/d/a");
    ASSERT_EQ(garbage.size(), 8u);
    EXPECT_EQ(textOf(garbage).substr(0, 4), "AAAA");
  }
  EXPECT_GT(keptLengths.size(), 2u);
}

TEST_F(CrashImageTest, AnUnforcedTruncationIsKeptOrUndoneAsAWhole) {
  auto file = forcedFile();
  run(file->truncate(1));
  run(file->setPosition(1));
  run(file->write(bytesOf("x")));
  EXPECT_EQ(faults.crashImage(CrashMode::KeepUnforced).at("/d/a"), bytesOf("Ax"));
  EXPECT_EQ(faults.crashImage(CrashMode::LoseUnforced).at("/d/a"), bytesOf("AAAA"));
  std::set<std::string> seen;
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    seen.insert(textOf(faults.crashImage(CrashMode::PartlyKept, seed).at("/d/a")));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Ax", "AxAA"}));
}

TEST_F(CrashImageTest, UnforcedDirectoryChangesSurviveOnlyAsALeadingPartInOrder) {
  auto file = forcedFile();
  // A replacement made the safe way: a new file, forced, renamed over the
  // old one; the rename itself is not forced.
  auto replacement = run(faults.open("/d/b", OpenMode::ReadWriteTruncate));
  run(replacement->write(bytesOf("BB")));
  run(replacement->sync());
  run(faults.rename("/d/b", "/d/a"));
  run(faults.createFile("/d/c"));

  const Image before = {{"/d/a", bytesOf("AAAA")}};
  const Image created = {{"/d/a", bytesOf("AAAA")}, {"/d/b", bytesOf("BB")}};
  const Image renamed = {{"/d/a", bytesOf("BB")}};
  const Image all = {{"/d/a", bytesOf("BB")}, {"/d/c", Bytes()}};
  EXPECT_EQ(faults.crashImage(CrashMode::LoseUnforced), before);
  EXPECT_EQ(faults.crashImage(CrashMode::KeepUnforced), all);
  std::set<Image> seen;
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    Image image = faults.crashImage(CrashMode::Random, seed);
    // File contents here are all forced, so only the entries vary.
    EXPECT_TRUE(image == before || image == created || image == renamed || image == all);
    seen.insert(std::move(image));
  }
  EXPECT_EQ(seen.size(), 4u);

  run(faults.syncDirectory("/d"));
  EXPECT_EQ(faults.crashImage(CrashMode::LoseUnforced), all);
}

TEST_F(CrashImageTest, APowerCutFailsEveryLaterCallWithoutEffect) {
  auto file = forcedFile();
  const std::int64_t steps = faults.powerSteps();
  faults.cutPowerAfter(steps + 1);
  run(file->write(bytesOf("1")));
  EXPECT_FALSE(faults.powerIsOff());
  EXPECT_THROW(run(file->write(bytesOf("2"))), std::system_error);
  EXPECT_TRUE(faults.powerIsOff());
  EXPECT_THROW(run(faults.fileExists("/d/a")), std::system_error);
  EXPECT_THROW(run(file->sync()), std::system_error);
  EXPECT_EQ(faults.powerSteps(), steps + 1);
  EXPECT_EQ(memory->file("/d/a"), bytesOf("AAAA1"));
  EXPECT_EQ(faults.crashImage(CrashMode::KeepUnforced).at("/d/a"), bytesOf("AAAA1"));
  EXPECT_EQ(faults.crashImage(CrashMode::LoseUnforced).at("/d/a"), bytesOf("AAAA"));
}

// ---------------------------------------------------------------------------
// A box through many writes and compactions, with the power cut at every
// step in turn.

using State = std::unordered_map<Key, Value, KeyHash>;

struct Step {
  enum Kind { Put, PutAll, Compact, PutCompactPut } kind;
  Entries entries;
};

// A fixed mix of single writes, batches and compactions over a few keys,
// with values of many sizes, each value written only once.
std::vector<Step> makeWorkload() {
  std::mt19937 random(20240611);
  const std::vector<Key> keys = {Key(0),   Key(1),       Key(7),  Key(4294967295u), Key("a"),
                                 Key("b"), Key("queue"), Key(""), Key("k9")};
  int serial = 0;
  auto entry = [&]() -> std::pair<Key, Value> {
    const Key& key = keys[random() % keys.size()];
    ++serial;
    if (random() % 3 == 0) return {key, Value(serial)};
    return {key, Value("v" + std::to_string(serial) + std::string(random() % 300, 'x'))};
  };
  std::vector<Step> steps;
  for (int i = 0; i < 150; ++i) {
    const unsigned roll = random() % 20;
    Step step;
    if (roll < 13) {
      step.kind = Step::Put;
      step.entries.push_back(entry());
    } else if (roll < 16) {
      step.kind = Step::PutAll;
      State distinct;
      for (int n = 0; n < 4; ++n) {
        auto e = entry();
        if (distinct.emplace(e.first, e.second).second) step.entries.push_back(e);
      }
    } else if (roll < 18) {
      step.kind = Step::Compact;
    } else {
      step.kind = Step::PutCompactPut;
      step.entries.push_back(entry());
      step.entries.push_back(entry());
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// What the workload did before it stopped.
struct Log {
  // Every frame handed to the box, in the order of the writes.
  std::vector<std::pair<Key, Value>> frames;
  // Frames whose writes completed.
  std::size_t completed = 0;
  // Frames that a completed compaction forced to stable storage.
  std::size_t forced = 0;
};

// Runs the steps, each awaited, until one fails.
void runWorkload(const std::vector<Step>& steps, BoxBase& box, RunLoop& loop,
                 const FaultInjectingFileSystem& faults, Log& log) {
  for (const Step& step : steps) {
    try {
      switch (step.kind) {
        case Step::Put:
          log.frames.push_back(step.entries[0]);
          loop.run(box.put(step.entries[0].first, step.entries[0].second));
          break;
        case Step::PutAll:
          log.frames.insert(log.frames.end(), step.entries.begin(), step.entries.end());
          loop.run(box.putAll(step.entries));
          break;
        case Step::Compact: {
          const std::int64_t dirSyncs = faults.calls(Operation::SyncDirectory);
          const std::size_t before = log.frames.size();
          loop.run(box.compact());
          if (faults.calls(Operation::SyncDirectory) > dirSyncs) log.forced = before;
          break;
        }
        case Step::PutCompactPut: {
          // A compaction asked for while a write is under way, and a write
          // asked for while the compaction is: they queue behind each other.
          const std::int64_t dirSyncs = faults.calls(Operation::SyncDirectory);
          log.frames.push_back(step.entries[0]);
          Future<void> first = box.put(step.entries[0].first, step.entries[0].second);
          const std::size_t before = log.frames.size();
          Future<void> compaction = box.compact();
          log.frames.push_back(step.entries[1]);
          Future<void> second = box.put(step.entries[1].first, step.entries[1].second);
          first.ignoreError();
          compaction.ignoreError();
          second.ignoreError();
          loop.run(first);
          loop.run(compaction);
          if (faults.calls(Operation::SyncDirectory) > dirSyncs) log.forced = before;
          loop.run(second);
          break;
        }
      }
    } catch (const std::exception&) { return; }
    log.completed = log.frames.size();
  }
}

// Keeps the console lines of recoveries out of the test's output, and
// drops failures that nobody waits for any more, for one scope.
class Quiet {
 public:
  Quiet() : previousHook_(setUnhandledErrorHook([](std::exception_ptr) {})) {
    ::testing::internal::CaptureStdout();
  }
  ~Quiet() {
    // Failure reports went to the captured output too.
    std::string captured = ::testing::internal::GetCapturedStdout();
    if (::testing::Test::HasFailure()) std::cout << captured;
    setUnhandledErrorHook(previousHook_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  UnhandledErrorHook previousHook_;
};

State stateOf(const BoxBaseImpl& box) {
  State state;
  for (const auto& entry : box.keystore().entries()) state.emplace(entry.key(), entry.value()->value());
  return state;
}

class PowerLossTest : public ::testing::Test {
 protected:
  static constexpr const char* kDir = "/db";

  // A box on `fileSystem` in the database directory.
  std::shared_ptr<BoxBaseImpl> openBox(TeskImpl& registry, std::shared_ptr<FileSystem> fileSystem) {
    registry.init(kDir, std::move(fileSystem));
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  }

  RunLoop loop;
};

TEST_F(PowerLossTest, EveryCutLeavesABoxThatOpensWithAStateThatExisted) {
  Quiet quiet;
  const std::vector<Step> steps = makeWorkload();

  // A run without a cut counts the steps and checks that the workload does
  // compact.
  std::int64_t totalSteps = 0;
  {
    auto memory = std::make_shared<MemoryFileSystem>(loop);
    auto faults = std::make_shared<FaultInjectingFileSystem>(memory);
    faults->trackPowerLoss();
    TeskImpl registry;
    auto box = openBox(registry, faults);
    Log log;
    runWorkload(steps, *box, loop, *faults, log);
    ASSERT_EQ(log.completed, log.frames.size());
    ASSERT_GT(log.forced, 0u);
    ASSERT_GE(faults->calls(Operation::Rename), 5);
    State expected;
    for (const auto& [key, value] : log.frames) expected[key] = value;
    EXPECT_EQ(stateOf(*box), expected);
    totalSteps = faults->powerSteps();
    loop.run(box->close());
    TeskImpl reopened;
    EXPECT_EQ(stateOf(*openBox(reopened, memory)), expected);
  }

  // Random crashes vary the most, so they get several seeds.
  const CrashMode modes[] = {CrashMode::LoseUnforced, CrashMode::KeepUnforced, CrashMode::PartlyKept,
                             CrashMode::Zeros,        CrashMode::Garbage,      CrashMode::Random,
                             CrashMode::Random,       CrashMode::Random};
  for (std::int64_t cut = 0; cut <= totalSteps; ++cut) {
    // The workload up to the cut; its crash images in every mode.
    auto memory = std::make_shared<MemoryFileSystem>(loop);
    auto faults = std::make_shared<FaultInjectingFileSystem>(memory);
    faults->trackPowerLoss();
    faults->cutPowerAfter(cut);
    Log log;
    {
      TeskImpl registry;
      try {
        auto box = openBox(registry, faults);
        runWorkload(steps, *box, loop, *faults, log);
      } catch (const std::exception&) {
        // The power went while the box was being opened.
      }
      loop.runUntilIdle();
    }
    ASSERT_TRUE(faults->powerIsOff() || cut == totalSteps);

    std::vector<State> states(1);
    for (const auto& [key, value] : log.frames) {
      State next = states.back();
      next[key] = value;
      states.push_back(std::move(next));
    }

    for (std::size_t m = 0; m < std::size(modes); ++m) {
      const CrashMode mode = modes[m];
      const auto seed = static_cast<std::uint32_t>(cut * std::size(modes) + m);
      const Image image = faults->crashImage(mode, seed);
      auto restarted = std::make_shared<MemoryFileSystem>(loop);
      for (const auto& [path, bytes] : image) restarted->setFile(path, bytes);
      // The box file as the crash left it (the file system reads paths with
      // either separator).
      const std::optional<Bytes> crashed = restarted->file("/db/b.tesk");

      TeskImpl registry;
      std::shared_ptr<BoxBaseImpl> box;
      try {
        box = openBox(registry, restarted);
      } catch (const std::exception& e) {
        FAIL() << "cut " << cut << " mode " << static_cast<int>(mode)
               << ": the box does not open: " << e.what();
      }
      const State loaded = stateOf(*box);
      // The first state at or after the forced ones that matches.
      std::size_t match = states.size();
      for (std::size_t j = log.forced; j < states.size(); ++j) {
        if (states[j] == loaded) {
          match = j;
          break;
        }
      }
      ASSERT_LT(match, states.size())
          << "cut " << cut << " mode " << static_cast<int>(mode) << ": " << loaded.size()
          << " keys in a state that never existed, or older than the last compaction (" << log.forced
          << " of " << log.frames.size() << " frames)";
      if (mode == CrashMode::KeepUnforced) {
        // Nothing lost at all when everything written reached the disk.
        bool later = false;
        for (std::size_t j = log.completed; j < states.size(); ++j) later |= states[j] == loaded;
        EXPECT_TRUE(later) << "cut " << cut << ": a completed write was lost";
      }
      loop.run(box->close());
      // Only good frames are left, and no damage was reported, except
      // that a file with no good frame at its start (a crash in the first
      // append) is kept whole beside the emptied box file rather than cut
      // to nothing.
      const Bytes boxFile = *restarted->file("/db/b.tesk");
      for (const std::string& path : restarted->files()) {
        if (path == "/db/b.tesk") continue;
        const bool keptWhole = path.rfind("/db/b.tesk.damaged-", 0) == 0 && boxFile.empty() && crashed &&
                               *restarted->file(path) == *crashed;
        EXPECT_TRUE(keptWhole) << "cut " << cut << " mode " << static_cast<int>(mode) << ": " << path;
      }
      struct Ignore {
        FramePtr insert(const KeyedFrame&, bool) { return nullptr; }
      } ignore;
      EXPECT_EQ(FrameHelper::framesFromBytes(boxFile, ignore, registry), -1);
    }
  }
}

// A frame of key "a" holding the integer `value`.
Bytes frameBytes(const TypeRegistry& registry, std::int64_t value) {
  BinaryWriterImpl writer(registry);
  writer.writeFrame(KeyedFrame::make(Key("a"), Value(value)));
  auto bytes = writer.toBytes();
  return Bytes(bytes.begin(), bytes.end());
}

TEST_F(PowerLossTest, TheRecoveryCutIsForcedBeforeNewFramesFollowIt) {
  // "a" = 1, then a damaged frame, then an intact older frame "a" = 2 that
  // the cut takes away. The next write, "a" = 3, lands where the damaged
  // frame was and is exactly as long, so if the cut were undone by a crash
  // the intact frame would follow it and be read as the newest.
  TeskImpl formats;
  Bytes file = frameBytes(formats, 1);
  Bytes damaged = frameBytes(formats, 9);
  damaged.back() ^= 0x01;
  const Bytes stale = frameBytes(formats, 2);
  file.insert(file.end(), damaged.begin(), damaged.end());
  file.insert(file.end(), stale.begin(), stale.end());
  const std::string boxPath = std::string(kDir) + pathSeparator() + "b.tesk";

  Quiet quiet;
  for (std::uint32_t seed = 0; seed < 16; ++seed) {
    auto memory = std::make_shared<MemoryFileSystem>(loop);
    memory->setFile(boxPath, file);
    auto faults = std::make_shared<FaultInjectingFileSystem>(memory);
    faults->trackPowerLoss({{boxPath, file}});
    Image image;
    {
      TeskImpl registry;
      auto box = openBox(registry, faults);
      ASSERT_EQ(box->get("a"), Value(1));
      loop.run(box->put("a", Value(3)));
      image = faults->crashImage(seed % 2 == 0 ? CrashMode::PartlyKept : CrashMode::Random, seed);
      loop.run(box->close());
    }
    auto restarted = std::make_shared<MemoryFileSystem>(loop);
    for (const auto& [path, bytes] : image) restarted->setFile(path, bytes);
    TeskImpl registry;
    auto box = openBox(registry, restarted);
    const Value a = box->get("a");
    EXPECT_TRUE(a == Value(1) || a == Value(3)) << "seed " << seed << ": " << a.toString();
    loop.run(box->close());
  }
}

}  // namespace
}  // namespace tesk
