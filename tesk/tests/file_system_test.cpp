/*
 * Checks the platform file system on real files in a temporary directory, from open modes,
 * positions and truncation to renames, call order and locks. The fixture's helpers drive futures
 * on one RunLoop: run returns the value, while errorOf expects a std::system_error and can also
 * check that its message names the path. One lock test needs a second process, which tries the
 * lock through probeLock and reports by exit code. That process is a fork on POSIX and a restart
 * of the test program on Windows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tesk {
namespace {

using testing::patternBytes;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Gives one byte per character, embedded NULs included, which the checks on zero-filled gaps rely
// on.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool isNotFound(const std::error_code& code) {
#ifdef _WIN32
  // Windows has separate codes for a missing file and for a missing directory on the way to it;
  // either counts.
  return code.value() == ERROR_FILE_NOT_FOUND || code.value() == ERROR_PATH_NOT_FOUND;
#else
  return code == std::errc::no_such_file_or_directory;
#endif
}

// Opens `path` with a file system of its own and tries to lock it: 0 when
// the lock was taken, 1 when it was refused, 2 on any other outcome.
int probeLock(const std::string& path) {
  try {
    RunLoop loop;
    auto fs = makePlatformFileSystem(loop);
    auto file = loop.run(fs->open(path, OpenMode::ReadWrite));
    // The inner try sets a failed lock() apart from a failed open: the open falls to the outer
    // handler and gives 2.
    try {
      loop.run(file->lock());
    } catch (const std::system_error&) {
      loop.run(file->close());
      return 1;
    }
    loop.run(file->close());
    return 0;
  } catch (...) { return 2; }
}

#ifdef _WIN32
// The child side of lockProbeInOtherProcess: the test program started
// again with the path in its environment probes and exits before any test
// runs.
const int lockProbeChild = [] {
  // The initializer runs before main. ExitProcess makes the probe's result the exit code that the
  // parent reads; without the variable the program starts as usual.
  if (const char* path = std::getenv("TESK_TEST_LOCK_PROBE")) ::ExitProcess(probeLock(path));
  return 0;
}();

// Returns the child's probeLock result, or -1 if the child could not be started.
int lockProbeInOtherProcess(const std::string& path) {
  wchar_t self[MAX_PATH];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
  std::wstring widePath(path.begin(), path.end());  // temporary paths are ASCII
  ::SetEnvironmentVariableW(L"TESK_TEST_LOCK_PROBE", widePath.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The null environment argument gives the child this process's environment, so the variable has
  // to be set before this call. It is removed right after, or a later start of this program from
  // here would probe instead of running tests. The FALSE keeps handles from being inherited, so
  // the child works only with the one it opens.
  BOOL started =
      ::CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableW(L"TESK_TEST_LOCK_PROBE", nullptr);
  if (!started) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
#else
int lockProbeInOtherProcess(const std::string& path) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  // _exit skips the exit handlers and stdio flushing copied from the parent, so buffered output is
  // not printed twice, and the child never returns into the test runner.
  if (child == 0) ::_exit(probeLock(path));
  int status = 0;
  // A child ended by a signal has no exit code; -1 keeps that apart from probeLock's 0, 1 and 2.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif

class FileSystemTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(Future<T> future) {
    return loop.run(std::move(future));
  }

  // The system error a future fails with; a test failure if it does not.
  template <typename T>
  std::error_code errorOf(Future<T> future, const std::string& expectedInMessage = "") {
    try {
      loop.run(std::move(future));
    } catch (const std::system_error& e) {
      if (!expectedInMessage.empty()) {
        EXPECT_NE(std::string(e.what()).find(expectedInMessage), std::string::npos) << e.what();
      }
      // Code 0 stands for no error, so a failure carrying it would tell the caller nothing.
      EXPECT_NE(e.code().value(), 0);
      return e.code();
    }
    ADD_FAILURE() << "expected a std::system_error";
    return {};
  }

  std::unique_ptr<RandomAccessFile> open(const std::string& path, OpenMode mode) {
    return run(fs->open(path, mode));
  }

  // Moves the handle's position as a side effect. The result is cut to the bytes actually read, so
  // a read across the end of the file shows up as a shorter vector.
  std::vector<std::uint8_t> readAt(RandomAccessFile& file, std::int64_t position, std::size_t n) {
    run(file.setPosition(position));
    std::vector<std::uint8_t> bytes(n);
    bytes.resize(run(file.readInto(bytes.data(), n)));
    return bytes;
  }

  RunLoop loop;
  TempDir dir;
  std::shared_ptr<FileSystem> fs = makePlatformFileSystem(loop);
};

TEST_F(FileSystemTest, DirectoriesAreCreatedWithTheirParents) {
  const std::string top = dir.file("a");
  const std::string deep = top + pathSeparator() + "b" + pathSeparator() + "c";
  EXPECT_FALSE(run(fs->directoryExists(deep)));
  run(fs->createDirectories(deep));
  EXPECT_TRUE(run(fs->directoryExists(deep)));
  EXPECT_TRUE(run(fs->directoryExists(top)));
  EXPECT_FALSE(run(fs->fileExists(top)));
  run(fs->createDirectories(deep));  // already there: fine

  run(fs->createFile(dir.file("plain")));
  EXPECT_FALSE(run(fs->directoryExists(dir.file("plain"))));
  // A directory cannot be made where a file is.
  errorOf(fs->createDirectories(dir.file("plain") + pathSeparator() + "sub"));
}

TEST_F(FileSystemTest, CreateFileMakesAnEmptyFileAndLeavesAnExistingOneAlone) {
  const std::string path = dir.file("box.tesk");
  EXPECT_FALSE(run(fs->fileExists(path)));
  run(fs->createFile(path));
  EXPECT_TRUE(run(fs->fileExists(path)));
  EXPECT_TRUE(readBytes(path).empty());

  writeBytes(path, bytesOf("data"));
  run(fs->createFile(path));
  EXPECT_EQ(readBytes(path), bytesOf("data"));
}

// One row of the OpenModes table. length and position are what the fresh handle must report;
// length also serves as the expected read count and as the offset of the test write.
struct OpenCase {
  const char* name;
  OpenMode mode;
  bool exists;  // the file holds "hello" before the open
  std::int64_t length;
  std::int64_t position;
  bool canRead;
  bool canWrite;
};

TEST_F(FileSystemTest, OpenModes) {
  const OpenCase cases[] = {
      {"read existing", OpenMode::Read, true, 5, 0, true, false},
      {"append existing", OpenMode::Append, true, 5, 5, false, true},
      {"append missing", OpenMode::Append, false, 0, 0, false, true},
      {"truncate existing", OpenMode::ReadWriteTruncate, true, 0, 0, true, true},
      {"truncate missing", OpenMode::ReadWriteTruncate, false, 0, 0, true, true},
      {"read-write existing", OpenMode::ReadWrite, true, 5, 0, true, true},
      {"read-write missing", OpenMode::ReadWrite, false, 0, 0, true, true},
  };
  int index = 0;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new name per row keeps an earlier row from creating the file that a later one expects to
    // be missing.
    const std::string path = dir.file("open" + std::to_string(index++));
    if (c.exists) writeBytes(path, bytesOf("hello"));
    auto file = open(path, c.mode);
    EXPECT_EQ(file->path(), path);
    EXPECT_TRUE(run(fs->fileExists(path)));
    EXPECT_EQ(run(file->length()), c.length);
    EXPECT_EQ(run(file->position()), c.position);

    std::uint8_t buffer[8];
    if (c.canRead) {
      run(file->setPosition(0));
      // The buffer holds 8 bytes, more than the 5 of hello, so one read returns the whole file.
      EXPECT_EQ(run(file->readInto(buffer, sizeof buffer)), static_cast<std::size_t>(c.length));
    } else {
      errorOf(file->readInto(buffer, sizeof buffer), path);
    }
    const auto more = bytesOf("XY");
    if (c.canWrite) {
      // Writing at the end makes the file grow by exactly two, from 5 to 7 or from 0 to 2. At
      // offset 0, hello would become XYllo and keep its length.
      run(file->setPosition(c.length));
      run(file->write(more));
      EXPECT_EQ(run(file->length()), c.length + 2);
    } else {
      errorOf(file->write(more), path);
    }
    run(file->close());
  }
}

TEST_F(FileSystemTest, OpeningAMissingFileForReadingFailsWithTheCodeAndThePath) {
  const std::string path = dir.file("missing.tesk");
  EXPECT_TRUE(isNotFound(errorOf(fs->open(path, OpenMode::Read), path)));
  EXPECT_TRUE(isNotFound(errorOf(fs->readFile(path), path)));
  // A failed open for reading must not leave an empty file behind.
  EXPECT_FALSE(run(fs->fileExists(path)));
}

TEST_F(FileSystemTest, WritesGoToThePositionEvenOnAnAppendHandle) {
  const std::string path = dir.file("box.tesk");
  writeBytes(path, bytesOf("0123456789"));
  auto file = open(path, OpenMode::Append);
  // The handle starts at the end, 10, but the position set here wins. On POSIX, O_APPEND would
  // send the write to the end regardless and give 0123456789ab.
  run(file->setPosition(4));
  run(file->write(bytesOf("ab")));
  EXPECT_EQ(run(file->position()), 6);
  run(file->sync());
  run(file->close());
  EXPECT_EQ(readBytes(path), bytesOf("0123ab6789"));
}

TEST_F(FileSystemTest, ReadsComeBackShortOnlyAtTheEndOfTheFile) {
  const std::string path = dir.file("data");
  const auto content = patternBytes(100000);
  writeBytes(path, content);
  auto file = open(path, OpenMode::Read);

  // Twice the file's size, so that a single call must bring all 100000 bytes without a loop in the
  // caller.
  std::vector<std::uint8_t> buffer(200000);
  EXPECT_EQ(run(file->readInto(buffer.data(), buffer.size())), content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), buffer.begin()));
  EXPECT_EQ(run(file->position()), 100000);
  EXPECT_EQ(run(file->readInto(buffer.data(), buffer.size())), 0u);

  // Only 10 of the 20 bytes asked for lie before the end.
  EXPECT_EQ(readAt(*file, 99990, 20), std::vector<std::uint8_t>(content.end() - 10, content.end()));
  EXPECT_EQ(readAt(*file, 500, 3), std::vector<std::uint8_t>(content.begin() + 500, content.begin() + 503));
  EXPECT_EQ(run(file->position()), 503);
  run(file->close());
}

TEST_F(FileSystemTest, TruncateAndPositionsBeyondFourGigabytes) {
  // Equals 5368709127. Cut to 32 bits it would be 1073741831, and the lengths and positions below
  // would not match.
  constexpr std::int64_t kFar = (std::int64_t{5} << 30) + 7;  // past every 32-bit offset
  const std::string path = dir.file("large");
  auto file = open(path, OpenMode::ReadWriteTruncate);
  run(file->write(bytesOf("head")));
  run(file->setPosition(kFar));
  run(file->write(bytesOf("tail")));
  EXPECT_EQ(run(file->length()), kFar + 4);
  EXPECT_EQ(run(file->position()), kFar + 4);
  // Two zero bytes come from the gap that was never written, then tail; the end of the file stops
  // the read at 6 of 10 bytes. The explicit 6 is needed because the string would otherwise end at
  // its first NUL.
  EXPECT_EQ(readAt(*file, kFar - 2, 10), bytesOf(std::string("\0\0tail", 6)));

  // Truncation moves the end, not the position.
  run(file->truncate(kFar + 2));
  EXPECT_EQ(run(file->length()), kFar + 2);
  run(file->truncate(2));
  EXPECT_EQ(run(file->length()), 2);
  EXPECT_EQ(readAt(*file, 0, 10), bytesOf("he"));
  // Growing the file again must show zeros, not the a and d that stood there before the cut.
  run(file->truncate(6));
  EXPECT_EQ(readAt(*file, 0, 10), bytesOf(std::string("he\0\0\0\0", 6)));
  run(file->close());
}

TEST_F(FileSystemTest, RenameReplacesTheTarget) {
  const std::string from = dir.file("box.teskc");
  const std::string to = dir.file("box.tesk");
  writeBytes(from, bytesOf("compacted"));
  writeBytes(to, bytesOf("old content, longer"));
  run(fs->rename(from, to));
  run(fs->syncDirectory(dir.path()));
  EXPECT_FALSE(run(fs->fileExists(from)));
  EXPECT_EQ(readBytes(to), bytesOf("compacted"));

  // The first rename used up the source, so this one fails; the error names the source and the
  // target keeps its content.
  EXPECT_TRUE(isNotFound(errorOf(fs->rename(from, to), from)));
  EXPECT_EQ(readBytes(to), bytesOf("compacted"));
}

TEST_F(FileSystemTest, DeleteFileRemovesItAndReportsAMissingOne) {
  const std::string path = dir.file("box.lock");
  run(fs->createFile(path));
  run(fs->deleteFile(path));
  EXPECT_FALSE(run(fs->fileExists(path)));
  EXPECT_TRUE(isNotFound(errorOf(fs->deleteFile(path), path)));
}

TEST_F(FileSystemTest, ReadFileReturnsTheWholeContent) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{4097}, std::size_t{(1u << 20) + 3}}) {
    SCOPED_TRACE(size);
    const std::string path = dir.file("whole" + std::to_string(size));
    const auto content = patternBytes(size, static_cast<std::uint32_t>(size));
    writeBytes(path, content);
    ByteBuffer bytes = run(fs->readFile(path));
    // Has to stop the test on a mismatch: std::equal below takes size bytes from the buffer and
    // would run past the end of a shorter one.
    ASSERT_EQ(bytes.size(), size);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes.begin()));
  }
}

TEST_F(FileSystemTest, OperationsCompleteLaterAndInCallOrder) {
  const std::string path = dir.file("order");
  auto file = open(path, OpenMode::ReadWriteTruncate);
  // The first write leaves the position at 4, the seek takes it back to 1, and b replaces the
  // second a: abaa, position 2, length still 4. With the seek and the second write swapped the
  // file would hold aaaab.
  const auto first = bytesOf("aaaa");
  const auto second = bytesOf("b");
  // Nothing waits between the calls: each takes effect after the one before.
  Future<void> w1 = file->write(first);
  Future<void> seek = file->setPosition(1);
  Future<void> w2 = file->write(second);
  Future<std::int64_t> position = file->position();
  Future<std::int64_t> length = file->length();
  EXPECT_FALSE(w1.isReady());  // never settled inside the call
  // Only this late future is driven, yet the calls made before it must be finished by then, as the
  // isReady checks below confirm.
  EXPECT_EQ(run(std::move(length)), 4);
  EXPECT_EQ(run(std::move(position)), 2);
  EXPECT_TRUE(w1.isReady() && seek.isReady() && w2.isReady());
  run(std::move(w2));
  run(file->close());
  EXPECT_EQ(readBytes(path), bytesOf("abaa"));
}

TEST_F(FileSystemTest, AClosedHandleRefusesWorkAndClosesAgainQuietly) {
  const std::string path = dir.file("closed");
  auto file = open(path, OpenMode::ReadWrite);
  run(file->close());
  run(file->close());
  std::uint8_t byte = 0;
  // The returned codes are dropped because errorOf itself checks that each call fails and names
  // the path.
  errorOf(file->readInto(&byte, 1), path);
  errorOf(file->write(bytesOf("x")), path);
  errorOf(file->length(), path);
  errorOf(file->lock(), path);
  errorOf(file->sync(), path);
}

TEST_F(FileSystemTest, LockIsRefusedToASecondHandleOfThisProcessUntilTheFirstCloses) {
  const std::string path = dir.file("box.lock");
  auto holder = open(path, OpenMode::ReadWriteTruncate);
  run(holder->lock());

  // Opening the locked file still works; only lock() is refused. POSIX fcntl record locks belong
  // to the process and would let this second handle through, so they alone could not pass this
  // test.
  auto second = open(path, OpenMode::ReadWriteTruncate);
  errorOf(second->lock(), path);

  run(holder->close());
  run(second->lock());
  run(second->close());
}

TEST_F(FileSystemTest, LockIsRefusedToAnotherProcessUntilTheHolderCloses) {
  const std::string path = dir.file("box.lock");
  auto holder = open(path, OpenMode::ReadWriteTruncate);
  run(holder->lock());
  // Exactly 1 is wanted: 2 or -1 would mean that the probe went wrong in some other way.
  EXPECT_EQ(lockProbeInOtherProcess(path), 1);
  run(holder->close());
  EXPECT_EQ(lockProbeInOtherProcess(path), 0);
}

TEST_F(FileSystemTest, IsSameFileDetectsALockFileReplacedOrDeletedAndRecreated) {
  const std::string path = dir.file("box.lock");
  const std::string other = dir.file("other.lock");
  auto file = open(path, OpenMode::ReadWriteTruncate);
  EXPECT_TRUE(run(fs->isSameFile(*file, path)));
  run(fs->createFile(other));
  EXPECT_FALSE(run(fs->isSameFile(*file, other)));

#ifndef _WIN32
  // Another file moved onto the name (Windows refuses to replace an open
  // file).
  run(fs->rename(other, path));
  EXPECT_FALSE(run(fs->isSameFile(*file, path)));
#endif
  run(file->close());

  // The file deleted, then a new one created under the name.
  file = open(path, OpenMode::ReadWriteTruncate);
  EXPECT_TRUE(run(fs->isSameFile(*file, path)));
  run(fs->deleteFile(path));
  if (testing::nameOutlivesDelete(path)) {
    // GTEST_SKIP returns from the test body, so the handle has to be closed first.
    run(file->close());
    GTEST_SKIP() << "here a deleted file keeps its name while it is open";
  }
  // With no file under the name the answer is a plain false, not an error.
  EXPECT_FALSE(run(fs->isSameFile(*file, path)));
  // The old file is still held open, so its identity, an inode number on POSIX, cannot pass to the
  // new file and make the two look alike.
  run(fs->createFile(path));
  EXPECT_FALSE(run(fs->isSameFile(*file, path)));
  run(file->close());
}

}  // namespace
}  // namespace tesk
