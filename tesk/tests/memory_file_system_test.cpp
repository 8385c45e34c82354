/*
 * Drives an in-memory file system's futures on a run loop that the fixture owns. SetUp makes the
 * directory /d, so a test can create files there at once. A test starts an operation on fs or on
 * an open handle; run then turns the loop until the result is there, while errorOf hands back the
 * code of the expected failure. Contents are seeded with setFile and inspected with file, which
 * need neither the loop nor a handle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/memory_file_system.h"
#include "tesk/async/future.h"

namespace tesk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class MemoryFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.run(fs->createDirectories("/d")); }

  template <typename T>
  T run(Future<T> future) {
    return loop.run(std::move(future));
  }

  // Expects the future to fail. Only the numeric code is kept, so callers do not compare the error
  // category; an exception of another type passes through to the test.
  template <typename T>
  std::errc errorOf(Future<T> future) {
    try {
      loop.run(std::move(future));
    } catch (const std::system_error& e) { return static_cast<std::errc>(e.code().value()); }
    ADD_FAILURE() << "expected a std::system_error";
    // Zero is no named errc value, so the caller's comparison fails too.
    return {};
  }

  std::unique_ptr<RandomAccessFile> open(const std::string& path, OpenMode mode) {
    return run(fs->open(path, mode));
  }

  // Moves the handle's position: it rewinds, then ends up after the bytes read. There is one read
  // of at most 64 bytes, and the vector shrinks to the count readInto gave, so longer contents
  // would come back cut.
  Bytes readAll(RandomAccessFile& file) {
    run(file.setPosition(0));
    Bytes bytes(64);
    bytes.resize(run(file.readInto(bytes.data(), bytes.size())));
    return bytes;
  }

  RunLoop loop;
  std::shared_ptr<MemoryFileSystem> fs = std::make_shared<MemoryFileSystem>(loop);
};

TEST_F(MemoryFileSystemTest, OperationsCompleteOnALaterTurn) {
  Future<void> creating = fs->createFile("/d/a");
  // The loop has not turned yet, so the file must still be missing. Afterwards it is present but
  // empty, which the optional tells apart from missing.
  EXPECT_FALSE(fs->file("/d/a").has_value());
  run(std::move(creating));
  EXPECT_EQ(fs->file("/d/a"), Bytes());
}

TEST_F(MemoryFileSystemTest, BothSeparatorsAndRepeatedOnesNameTheSameFile) {
  run(fs->createDirectories("\\x\\y"));
  fs->setFile("/x/y/f", bytesOf("abc"));
  EXPECT_TRUE(run(fs->fileExists("\\x\\y\\f")));
  EXPECT_TRUE(run(fs->fileExists("/x//y/f")));
  EXPECT_TRUE(run(fs->directoryExists("/x/y/")));
  EXPECT_EQ(fs->files(), std::vector<std::string>({"/x/y/f"}));
}

TEST_F(MemoryFileSystemTest, FilesNeedAnExistingDirectory) {
  EXPECT_EQ(errorOf(fs->createFile("/missing/a")), std::errc::no_such_file_or_directory);
  EXPECT_EQ(errorOf(fs->open("/missing/a", OpenMode::ReadWrite)), std::errc::no_such_file_or_directory);
  // The directory exists here, but Read does not create a missing file, while ReadWrite does, as
  // the lock test relies on.
  EXPECT_EQ(errorOf(fs->open("/d/none", OpenMode::Read)), std::errc::no_such_file_or_directory);
  EXPECT_EQ(errorOf(fs->readFile("/d/none")), std::errc::no_such_file_or_directory);
  EXPECT_EQ(errorOf(fs->deleteFile("/d/none")), std::errc::no_such_file_or_directory);
  EXPECT_EQ(errorOf(fs->rename("/d/none", "/d/b")), std::errc::no_such_file_or_directory);
}

TEST_F(MemoryFileSystemTest, OpenModes) {
  fs->setFile("/d/f", bytesOf("abc"));
  auto append = open("/d/f", OpenMode::Append);
  EXPECT_EQ(run(append->position()), 3);
  EXPECT_EQ(errorOf(append->readInto(nullptr, 0)), std::errc::bad_file_descriptor);
  run(append->write(bytesOf("de")));
  EXPECT_EQ(fs->file("/d/f"), bytesOf("abcde"));

  auto read = open("/d/f", OpenMode::Read);
  EXPECT_EQ(errorOf(read->write(bytesOf("x"))), std::errc::bad_file_descriptor);
  EXPECT_EQ(readAll(*read), bytesOf("abcde"));

  auto keep = open("/d/f", OpenMode::ReadWrite);
  EXPECT_EQ(run(keep->position()), 0);
  EXPECT_EQ(run(keep->length()), 5);

  auto truncating = open("/d/f", OpenMode::ReadWriteTruncate);
  EXPECT_EQ(fs->file("/d/f"), Bytes());
}

TEST_F(MemoryFileSystemTest, WritesGoToThePositionAndFillGapsWithZeros) {
  auto file = open("/d/f", OpenMode::ReadWriteTruncate);
  run(file->write(bytesOf("abcd")));
  run(file->setPosition(1));
  run(file->write(bytesOf("X")));
  // After X the position is 2 and the length 4. Writing Z at 6 leaves bytes 4 and 5 unwritten,
  // which must read as zeros, and the length becomes 7.
  run(file->setPosition(6));
  run(file->write(bytesOf("Z")));
  EXPECT_EQ(fs->file("/d/f"), Bytes({'a', 'X', 'c', 'd', 0, 0, 'Z'}));
  run(file->truncate(2));
  EXPECT_EQ(readAll(*file), bytesOf("aX"));
  EXPECT_EQ(run(file->position()), 2);
}

TEST_F(MemoryFileSystemTest, ADeletedOrReplacedFileLivesOnForItsHandles) {
  fs->setFile("/d/old", bytesOf("old"));
  fs->setFile("/d/new", bytesOf("new"));
  auto deleted = open("/d/old", OpenMode::ReadWrite);
  run(fs->deleteFile("/d/old"));
  EXPECT_FALSE(run(fs->fileExists("/d/old")));
  EXPECT_EQ(readAll(*deleted), bytesOf("old"));
  EXPECT_FALSE(run(fs->isSameFile(*deleted, "/d/old")));

  fs->setFile("/d/target", bytesOf("target"));
  auto replaced = open("/d/target", OpenMode::Read);
  run(fs->rename("/d/new", "/d/target"));
  EXPECT_EQ(fs->file("/d/target"), bytesOf("new"));
  EXPECT_FALSE(fs->file("/d/new").has_value());
  EXPECT_EQ(readAll(*replaced), bytesOf("target"));
  EXPECT_FALSE(run(fs->isSameFile(*replaced, "/d/target")));
  auto current = open("/d/target", OpenMode::Read);
  EXPECT_TRUE(run(fs->isSameFile(*current, "/d/target")));
}

TEST_F(MemoryFileSystemTest, LockIsHeldPerHandleUntilCloseOrAbandonment) {
  auto first = open("/d/lock", OpenMode::ReadWrite);
  auto second = open("/d/lock", OpenMode::ReadWrite);
  run(first->lock());
  // Locking again through the handle that holds the lock succeeds; another handle is refused at
  // once instead of waiting.
  run(first->lock());
  EXPECT_EQ(errorOf(second->lock()), std::errc::resource_unavailable_try_again);
  run(first->close());
  run(second->lock());
  second.reset();
  // The handle was dropped without close, so the loop gets its turns to finish any release before
  // the third handle asks.
  loop.runUntilIdle();
  auto third = open("/d/lock", OpenMode::ReadWrite);
  run(third->lock());
  auto reader = open("/d/lock", OpenMode::Read);
  // The third handle still holds the lock, yet the error is about the descriptor: the open mode
  // counts before the lock's holder does.
  EXPECT_EQ(errorOf(reader->lock()), std::errc::bad_file_descriptor);
}

TEST_F(MemoryFileSystemTest, AClosedHandleRefusesWorkAndClosesAgainQuietly) {
  auto file = open("/d/f", OpenMode::ReadWrite);
  run(file->close());
  run(file->close());
  EXPECT_EQ(errorOf(file->length()), std::errc::bad_file_descriptor);
  EXPECT_EQ(errorOf(file->write(bytesOf("x"))), std::errc::bad_file_descriptor);
  EXPECT_EQ(errorOf(fs->isSameFile(*file, "/d/f")), std::errc::bad_file_descriptor);
}

TEST_F(MemoryFileSystemTest, SizesFromDamagedDataAreRefused) {
  auto file = open("/d/f", OpenMode::ReadWrite);
  // Moving to 2^40 is accepted by itself; the one-byte write there is what fails, since it would
  // need a gap of that many zeros.
  run(file->setPosition(std::int64_t{1} << 40));
  EXPECT_EQ(errorOf(file->write(bytesOf("x"))), std::errc::file_too_large);
  EXPECT_EQ(errorOf(file->truncate(std::int64_t{1} << 40)), std::errc::file_too_large);
  EXPECT_EQ(errorOf(file->setPosition(-1)), std::errc::invalid_argument);
}

}  // namespace
}  // namespace tesk
