#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdio>
#include <sstream>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/vm/storage_backend_vm.h"
#include "binary/frame_helper.h"
#include "box/box_base_impl.h"
#include "child_process.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

namespace fs = std::filesystem;
using tesk::testing::TempDir;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Receives parsed frames and keeps only their count.
struct FrameCounter {
  std::int64_t frames = 0;
  FramePtr insert(const KeyedFrame&, bool) {
    ++frames;
    return nullptr;
  }
};

class StorageBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.init(dir.path()); }

  std::shared_ptr<BoxBaseImpl> open() {
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  }
  StorageBackendVm& backendOf(BoxBaseImpl& box) { return static_cast<StorageBackendVm&>(box.backend()); }
  fs::path boxFile() const { return dir.nativeDir() / "b.tesk"; }

  // Writes the keys 1..n, one frame each, and returns the frame lengths.
  std::vector<std::int64_t> writeFrames(int n) {
    auto box = open();
    std::vector<std::int64_t> lengths;
    for (int i = 1; i <= n; ++i) {
      loop.run(box->put(i, Value("value " + std::to_string(i))));
      lengths.push_back(box->keystore().get(i)->length);
    }
    loop.run(box->close());
    return lengths;
  }

  TempDir dir;
  TeskImpl registry;
  // Last, so that it is destroyed first and runs what is still queued while
  // everything those tasks use is alive.
  RunLoop loop;
};

TEST_F(StorageBackendTest, EmptyFileLoadsNothingAndPrintsNothing) {
  ::testing::internal::CaptureStdout();
  auto box = open();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(box->length(), 0);
  EXPECT_EQ(backendOf(*box).appendOffset(), 0);
}

TEST_F(StorageBackendTest, GoodFileIsNotTouched) {
  writeFrames(3);
  const std::string before = readBytes(boxFile());
  const auto time = fs::last_write_time(boxFile());
  ::testing::internal::CaptureStdout();
  auto box = open();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(box->length(), 3);
  loop.run(box->close());
  EXPECT_EQ(readBytes(boxFile()), before);
  EXPECT_EQ(fs::last_write_time(boxFile()), time);
}

TEST_F(StorageBackendTest, TornLastFrameIsCutAtEveryByte) {
  auto lengths = writeFrames(3);
  const std::string whole = readBytes(boxFile());
  const std::int64_t lastStart = lengths[0] + lengths[1];
  for (std::int64_t cut = lastStart + 1; cut < static_cast<std::int64_t>(whole.size()); ++cut) {
    writeBytes(boxFile(), whole.substr(0, static_cast<std::size_t>(cut)));
    ::testing::internal::CaptureStdout();
    auto box = open();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Recovering corrupted box.\n") << cut;
    EXPECT_EQ(box->length(), 2) << cut;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(boxFile())), lastStart) << cut;
    loop.run(box->put("next", Value(1)));
    EXPECT_EQ(box->keystore().get("next")->offset, lastStart) << cut;
    loop.run(box->close());
  }
}

TEST_F(StorageBackendTest, DamagedMiddleFrameDiscardsEverythingAfterIt) {
  auto lengths = writeFrames(3);
  std::string bytes = readBytes(boxFile());
  bytes[static_cast<std::size_t>(lengths[0] + 6)] ^= 0x01;
  writeBytes(boxFile(), bytes);
  ::testing::internal::CaptureStdout();
  auto box = open();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(box->length(), 1);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(boxFile())), lengths[0]);
}

TEST_F(StorageBackendTest, AppendSetsOffsetsBackToBack) {
  auto box = open();
  loop.run(box->put("first", Value(1)));
  const std::int64_t p = backendOf(*box).appendOffset();
  loop.run(box->putAll({{"a", Value("x")}, {"b", Value(2.5)}, {"c", Value::list({Value(true)})}}));
  auto a = box->keystore().get("a");
  auto b = box->keystore().get("b");
  auto c = box->keystore().get("c");
  EXPECT_EQ(a->offset, p);
  EXPECT_EQ(b->offset, p + a->length);
  EXPECT_EQ(c->offset, p + a->length + b->length);
  EXPECT_EQ(backendOf(*box).appendOffset(), p + a->length + b->length + c->length);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(boxFile())), backendOf(*box).appendOffset());
}

TEST_F(StorageBackendTest, EmptyBatchWritesNothing) {
  auto box = open();
  auto& backend = backendOf(*box);
  loop.run(backend.writeFrames({}));
  EXPECT_EQ(backend.appendOffset(), 0);
  EXPECT_EQ(fs::file_size(boxFile()), 0u);
}

// A request made while a compaction is pending shares it: it settles when
// that one does, and the file is rewritten once.
TEST_F(StorageBackendTest, SecondCompactionRequestWaitsForThePendingOne) {
  auto box = open();
  for (int i = 0; i < 10; ++i) loop.run(box->put("k", Value(i)));
  auto& backend = backendOf(*box);
  auto frames = [&box] {
    std::vector<FramePtr> out;
    for (const FramePtr& f : box->keystore().frames()) out.push_back(f);
    return out;
  };
  auto first = backend.compact(frames);
  auto second = backend.compact(frames);
  EXPECT_TRUE(backend.compactionPending());
  EXPECT_FALSE(second.isReady());
  loop.run(second);
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(backend.compactionPending());
  // Nothing is left to remove: a third request rewrites the file to the
  // same bytes.
  loop.run(backend.compact(frames));
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(boxFile())), box->keystore().get("k")->length);
}

TEST_F(StorageBackendTest, AppendQueuedBehindCompactionLandsInTheNewFile) {
  auto box = open();
  for (int i = 0; i < 10; ++i) loop.run(box->put("k", Value(i)));
  auto compaction = box->compact();
  auto append = box->put("late", Value("after"));
  EXPECT_EQ(box->keystore().get("late")->offset, -1);
  loop.run(append);
  EXPECT_TRUE(compaction.isReady());
  const auto k = box->keystore().get("k");
  const auto late = box->keystore().get("late");
  EXPECT_EQ(k->offset, 0);
  EXPECT_EQ(late->offset, k->length);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(boxFile())), k->length + late->length);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->get("late"), Value("after"));
  EXPECT_EQ(reopened->get("k"), Value(9));
}

TEST_F(StorageBackendTest, CompactionOfAFrameBeyondTheFileFailsAndChangesNothing) {
  auto box = open();
  for (int i = 0; i < 5; ++i) loop.run(box->put("k", Value(i)));
  const std::string before = readBytes(boxFile());
  box->keystore().get("k")->offset = 100000;
  try {
    loop.run(box->compact());
    FAIL() << "compaction must fail";
  } catch (const TeskError& e) { EXPECT_EQ(e.message(), "Could not compact box: Unexpected EOF."); }
  EXPECT_EQ(readBytes(boxFile()), before);
  EXPECT_GT(box->keystore().deletedEntries(), 0);
}

// One completed write of the killed writer: its sequence number and key.
using WriteRecord = std::array<std::int64_t, 2>;
constexpr int kKillKeys = 50;

// The writer that gets killed: opens the box in `dir` and writes for ever,
// every fifth write a batch of ten keys, reporting each completed write.
// Returns only when a report cannot be made.
int writeUntilKilled(const std::string& dir, unsigned round, std::int64_t firstSequence,
                     const std::function<bool(const WriteRecord&)>& report) {
  RunLoop loop;
  TeskImpl registry;
  registry.init(dir);
  auto box = loop.run(registry.openBox("b"));
  std::mt19937 random(round);
  for (std::int64_t seq = firstSequence;; ++seq) {
    int key = static_cast<int>(random() % kKillKeys);
    Future<void> write;
    if (seq % 5 == 0) {
      Entries batch;
      for (int j = 0; j < 10; ++j) batch.emplace_back((key + j) % kKillKeys, Value(seq));
      write = box->putAll(std::move(batch));
    } else {
      write = box->put(key, Value(seq));
    }
    loop.run(write);
    if (!report(WriteRecord{seq, key})) return 2;
  }
}

#ifdef _WIN32
// The child side on Windows: "<dir>|<round>|<first sequence>|<report file>".
// Records go to the report file, each flushed to the system at once, so
// that they outlive the kill.
int killedWriterChild(const std::string& argument) {
  std::istringstream fields(argument);
  std::string dir, round, first, reportPath;
  std::getline(fields, dir, '|');
  std::getline(fields, round, '|');
  std::getline(fields, first, '|');
  std::getline(fields, reportPath, '|');
  std::FILE* report = std::fopen(reportPath.c_str(), "wb");
  if (report == nullptr) return 3;
  try {
    return writeUntilKilled(
        dir, static_cast<unsigned>(std::stoul(round)), std::stoll(first), [report](const WriteRecord& done) {
          return std::fwrite(done.data(), sizeof done, 1, report) == 1 && std::fflush(report) == 0;
        });
  } catch (...) { return 4; }
}

const int killedWriter = testing::runChildRole("TESK_TEST_KILLED_WRITER", killedWriterChild);

// Runs a writer process and kills it after `delay`; the writes it reported.
std::vector<WriteRecord> runAndKillWriter(const TempDir& dir, unsigned round, std::int64_t firstSequence,
                                          std::chrono::microseconds delay) {
  const std::string reportPath = dir.file("report-" + std::to_string(round));
  {
    testing::ChildProcess child(
        "TESK_TEST_KILLED_WRITER",
        dir.path() + "|" + std::to_string(round) + "|" + std::to_string(firstSequence) + "|" + reportPath);
    EXPECT_TRUE(child.started());
    // Starting a process takes a while here: the delay counts from the
    // writer's first completed write.
    const auto report = testing::nativePath(reportPath);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    auto reported = [&report] {
      std::error_code missing;
      const auto size = std::filesystem::file_size(report, missing);
      return !missing && size >= sizeof(WriteRecord);
    };
    while (!reported() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(delay);
    child.kill();
  }
  std::vector<WriteRecord> records;
  std::ifstream in(testing::nativePath(reportPath), std::ios::binary);
  WriteRecord done;
  // A record cut short by the kill is not a completed write.
  while (in.read(reinterpret_cast<char*>(done.data()), sizeof done)) records.push_back(done);
  return records;
}
#else
std::vector<WriteRecord> runAndKillWriter(const TempDir& dir, unsigned round, std::int64_t firstSequence,
                                          std::chrono::microseconds delay) {
  std::vector<WriteRecord> records;
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  pid_t child = fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    writeUntilKilled(dir.path(), round, firstSequence, [&report](const WriteRecord& done) {
      return ::write(report[1], done.data(), sizeof done) == sizeof done;
    });
    _exit(2);
  }
  close(report[1]);
  // The delay counts from the writer's first completed write, as on
  // Windows: a start slowed down by a busy machine or a sanitizer must not
  // use it all up. Two minutes at most for that first write.
  pollfd first{report[0], POLLIN, 0};
  poll(&first, 1, 120000);
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  WriteRecord done;
  while (read(report[0], done.data(), sizeof done) == sizeof done) records.push_back(done);
  close(report[0]);
  return records;
}
#endif

// Every write whose future completed before the kill is in the box with its
// value (or a later one), and recovery leaves only good frames.
TEST_F(StorageBackendTest, KilledWriterLosesNoCompletedWrite) {
  std::mt19937 random(12345);
  const int kKills = 25;
  std::map<int, std::int64_t> lastCompleted;  // key -> sequence number
  std::int64_t sequence = 0;
  for (int round = 0; round < kKills; ++round) {
    const std::vector<WriteRecord> records = runAndKillWriter(
        dir, static_cast<unsigned>(round), sequence, std::chrono::microseconds(2000 + random() % 30000));
    for (const WriteRecord& done : records) {
      sequence = done[0] + 1;
      const int key = static_cast<int>(done[1]);
      const int span = done[0] % 5 == 0 ? 10 : 1;
      for (int j = 0; j < span; ++j) lastCompleted[(key + j) % kKillKeys] = done[0];
    }

    ::testing::internal::CaptureStdout();
    auto box = open();
    ::testing::internal::GetCapturedStdout();
    for (const auto& [key, seq] : lastCompleted) {
      Value stored = box->get(key);
      ASSERT_FALSE(stored.isNull()) << "round " << round << " key " << key;
      EXPECT_GE(stored.as<std::int64_t>(), seq) << "round " << round << " key " << key;
    }
    loop.run(box->close());
    const std::string bytes = readBytes(boxFile());
    FrameCounter counter;
    TeskImpl formats;
    EXPECT_EQ(
        FrameHelper::framesFromBytes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            counter, formats),
        -1);
    // The next child starts its sequence after everything issued so far.
    sequence += 1000000;
  }
  // The writers did get to write before they were killed.
  EXPECT_FALSE(lastCompleted.empty());
}

}  // namespace
}  // namespace tesk
