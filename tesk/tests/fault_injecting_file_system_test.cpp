/*
 * Checks that a wrapper around the platform file system makes chosen calls fail, and that each
 * failure has the expected effect on real files. A test arms a fault on `fs`, then issues calls
 * through it and through the handles it opened. The futures are driven on one run loop: run is for
 * calls that should succeed, errorOf for calls that should fail. Contents are read back with
 * readBytes rather than through `fs`.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fault_injecting_file_system.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"

namespace tesk {
namespace {

using Op = FaultInjectingFileSystem::Operation;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class FaultInjectingFileSystemTest : public ::testing::Test {
 protected:
  // Drives the loop until the future settles and hands back its value. A failed future throws from
  // here, so an unexpected error ends the test.
  template <typename T>
  T run(Future<T> future) {
    return loop.run(std::move(future));
  }

  // The error code a future fails with; a test failure if it succeeds.
  template <typename T>
  std::error_code errorOf(Future<T> future) {
    try {
      loop.run(std::move(future));
    } catch (const std::system_error& e) { return e.code(); }
    ADD_FAILURE() << "expected a std::system_error";
    return {};
  }

  // Goes through the wrapper, so each call adds one to the Open count that
  // RepeatedFaultsLastUntilCleared checks.
  std::unique_ptr<RandomAccessFile> open(const std::string& name, OpenMode mode) {
    return run(fs->open(dir.file(name), mode));
  }

  // The order matters: fs is built from loop, and members are destroyed in reverse, so fs goes
  // first and the loop last.
  RunLoop loop;
  TempDir dir;
  std::shared_ptr<FaultInjectingFileSystem> fs =
      std::make_shared<FaultInjectingFileSystem>(makePlatformFileSystem(loop));
};

TEST_F(FaultInjectingFileSystemTest, FailsTheNthWriteCountedAcrossHandles) {
  auto a = open("a", OpenMode::ReadWriteTruncate);
  auto b = open("b", OpenMode::ReadWriteTruncate);
  // The count runs over both handles: a1 is 1, b1 is 2 and a2 is 3. The fault is spent on that one
  // write, so b2 and a3 go through.
  fs->failWrite(3);
  run(a->write(bytesOf("a1")));
  run(b->write(bytesOf("b1")));
  EXPECT_EQ(errorOf(a->write(bytesOf("a2"))), FaultInjectingFileSystem::ioError());
  run(b->write(bytesOf("b2")));
  run(a->write(bytesOf("a3")));
  EXPECT_EQ(run(a->position()), 4);  // the failed write moved nothing
  run(a->close());
  run(b->close());
  EXPECT_EQ(readBytes(dir.file("a")), bytesOf("a1a3"));
  EXPECT_EQ(readBytes(dir.file("b")), bytesOf("b1b2"));
  // Failed calls count too: four writes that succeeded and one that did not.
  EXPECT_EQ(fs->calls(Op::Write), 5);
}

TEST_F(FaultInjectingFileSystemTest, APathSuffixLimitsWhichCallsCountAndFail) {
  auto lock = open("box.lock", OpenMode::ReadWriteTruncate);
  auto box = open("box.tesk", OpenMode::ReadWriteTruncate);
  // Only writes to box.tesk advance this count. Its second write is the fourth overall; if the
  // lock file counted, the fault would already strike the box's first write.
  fs->failWrite(2, ".tesk");
  run(lock->write(bytesOf("1")));
  run(box->write(bytesOf("1")));
  run(lock->write(bytesOf("2")));
  EXPECT_EQ(errorOf(box->write(bytesOf("2"))), FaultInjectingFileSystem::ioError());
  run(box->write(bytesOf("3")));
  run(lock->close());
  run(box->close());
  EXPECT_EQ(readBytes(dir.file("box.tesk")), bytesOf("13"));
}

TEST_F(FaultInjectingFileSystemTest, AShortWriteKeepsOnlyTheLeadingBytes) {
  auto file = open("box.tesk", OpenMode::ReadWriteTruncate);
  // The first write puts down 3 of its 6 bytes and then reports an error. The position follows the
  // bytes kept, so XY lands at offset 3, right behind abc.
  fs->shortWrite(1, 3);
  EXPECT_EQ(errorOf(file->write(bytesOf("abcdef"))), FaultInjectingFileSystem::ioError());
  EXPECT_EQ(run(file->position()), 3);
  run(file->write(bytesOf("XY")));
  run(file->close());
  EXPECT_EQ(readBytes(dir.file("box.tesk")), bytesOf("abcXY"));
}

TEST_F(FaultInjectingFileSystemTest, AFullDiskWritesWhatFitsThenFailsEveryWrite) {
  auto file = open("box.tesk", OpenMode::ReadWriteTruncate);
  // Two writes of 4 bytes leave room for 2. The third puts down 89 and fails, and with nothing
  // left even the single byte e is refused. The total below is 4 + 4 + 2.
  fs->setDiskSpace(10);
  run(file->write(bytesOf("0123")));
  run(file->write(bytesOf("4567")));
  EXPECT_EQ(errorOf(file->write(bytesOf("89abcd"))), FaultInjectingFileSystem::diskFullError());
  EXPECT_EQ(errorOf(file->write(bytesOf("e"))), FaultInjectingFileSystem::diskFullError());
  EXPECT_EQ(fs->bytesWritten(), 10);
  fs->setUnlimitedDiskSpace();
  run(file->write(bytesOf("!")));
  run(file->close());
  EXPECT_EQ(readBytes(dir.file("box.tesk")), bytesOf("0123456789!"));
}

TEST_F(FaultInjectingFileSystemTest, AFailingCallChangesNothing) {
  // Each case: the operation to fail, the call, and a check that the call
  // had no effect. Files "x.tesk" (content "data") and "x.teskc" (content
  // "new") exist before each case; `file` is open on "x.tesk".
  struct Case {
    const char* name;
    Op operation;
    std::function<std::error_code(RandomAccessFile&)> call;
    std::function<void(RandomAccessFile&)> unchanged;
  };
  const std::string box = dir.file("x.tesk");
  const std::string compacted = dir.file("x.teskc");
  // The open and create cases both check that their failed call did not make this file, so nothing
  // else here may create it.
  const std::string missing = dir.file("y.tesk");
  const Case cases[] = {
      {"rename", Op::Rename, [&](RandomAccessFile&) { return errorOf(fs->rename(compacted, box)); },
       [&](RandomAccessFile&) {
         EXPECT_EQ(readBytes(box), bytesOf("data"));
         EXPECT_EQ(readBytes(compacted), bytesOf("new"));
       }},
      {"truncate", Op::Truncate, [&](RandomAccessFile& f) { return errorOf(f.truncate(1)); },
       [&](RandomAccessFile& f) { EXPECT_EQ(run(f.length()), 4); }},
      {"open", Op::Open, [&](RandomAccessFile&) { return errorOf(fs->open(missing, OpenMode::ReadWrite)); },
       [&](RandomAccessFile&) { EXPECT_FALSE(run(fs->fileExists(missing))); }},
      {"create", Op::CreateFile, [&](RandomAccessFile&) { return errorOf(fs->createFile(missing)); },
       [&](RandomAccessFile&) { EXPECT_FALSE(run(fs->fileExists(missing))); }},
      {"delete", Op::DeleteFile, [&](RandomAccessFile&) { return errorOf(fs->deleteFile(compacted)); },
       [&](RandomAccessFile&) { EXPECT_TRUE(run(fs->fileExists(compacted))); }},
      {"seek", Op::SetPosition, [&](RandomAccessFile& f) { return errorOf(f.setPosition(2)); },
       [&](RandomAccessFile& f) { EXPECT_EQ(run(f.position()), 0); }},
      {"lock", Op::Lock, [&](RandomAccessFile& f) { return errorOf(f.lock()); },
       [&](RandomAccessFile&) {
         // Not locked: another handle can take the lock.
         auto other = run(fs->open(box, OpenMode::ReadWrite));
         run(other->lock());
         run(other->close());
       }},
      {"sync", Op::Sync, [&](RandomAccessFile& f) { return errorOf(f.sync()); }, [&](RandomAccessFile&) {}},
      {"sync directory", Op::SyncDirectory,
       [&](RandomAccessFile&) { return errorOf(fs->syncDirectory(dir.path())); }, [&](RandomAccessFile&) {}},
      {"read whole file", Op::ReadFile, [&](RandomAccessFile&) { return errorOf(fs->readFile(box)); },
       [&](RandomAccessFile&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(box, bytesOf("data"));
    writeBytes(compacted, bytesOf("new"));
    auto file = run(fs->open(box, OpenMode::ReadWrite));
    // The counters run on across cases and include the open just above, so the check needs a
    // baseline.
    const std::int64_t before = fs->calls(c.operation);
    // Calls are numbered from the moment the fault is armed: in the open case, 1 means the next
    // open although others came before. The fault strikes once, which leaves the lock case's check
    // free to lock through another handle.
    fs->failCall(c.operation, 1, "", 1, std::make_error_code(std::errc::io_error));
    EXPECT_EQ(c.call(*file), std::errc::io_error);
    // Compared before c.unchanged runs, since the lock case's check makes a Lock call of its own
    // and would raise the count to before + 2.
    EXPECT_EQ(fs->calls(c.operation), before + 1);
    c.unchanged(*file);
    run(file->close());
  }
}

TEST_F(FaultInjectingFileSystemTest, AFailingCloseStillReleasesTheHandle) {
  auto holder = open("box.lock", OpenMode::ReadWriteTruncate);
  run(holder->lock());
  // The close reports an error and yet must let go of the file; otherwise the lock would still be
  // held and next->lock() below would be refused.
  fs->failCall(Op::Close, 1);
  EXPECT_EQ(errorOf(holder->close()), FaultInjectingFileSystem::ioError());
  auto next = open("box.lock", OpenMode::ReadWriteTruncate);
  run(next->lock());
  run(next->close());
}

TEST_F(FaultInjectingFileSystemTest, RepeatedFaultsLastUntilCleared) {
  auto file = open("box.tesk", OpenMode::ReadWriteTruncate);
  // Every write from the second on fails until the faults are cleared: a passes, three times b
  // fails, c passes.
  fs->failCall(Op::Write, 2, ".tesk", FaultInjectingFileSystem::kEveryTime);
  run(file->write(bytesOf("a")));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(errorOf(file->write(bytesOf("b"))), FaultInjectingFileSystem::ioError());
  fs->clearFaults();
  run(file->write(bytesOf("c")));
  run(file->close());
  EXPECT_EQ(readBytes(dir.file("box.tesk")), bytesOf("ac"));
  // Clearing the faults leaves the counters alone: 1 + 3 + 1 writes.
  EXPECT_EQ(fs->calls(Op::Write), 5);
  EXPECT_EQ(fs->calls(Op::Open), 1);
  EXPECT_EQ(fs->calls(Op::Close), 1);
}

TEST_F(FaultInjectingFileSystemTest, IsSameFileLooksThroughTheWrapper) {
  auto file = open("box.lock", OpenMode::ReadWriteTruncate);
  EXPECT_TRUE(run(fs->isSameFile(*file, dir.file("box.lock"))));
  run(fs->deleteFile(dir.file("box.lock")));
  // Where a deleted file keeps its name while it is open, the name may still lead to this file, so
  // the negative check is left out.
  if (!testing::nameOutlivesDelete(dir.file("box.lock"))) {
    EXPECT_FALSE(run(fs->isSameFile(*file, dir.file("box.lock"))));
  }
  run(file->close());
}

}  // namespace
}  // namespace tesk
