#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"

// Deleting and replacing files that are still open somewhere: the box's
// lock file is deleted while its lock is held, and a compaction replaces a
// box file that a reader elsewhere may still have open. Both must behave as
// on POSIX systems on every platform: the name is free (or holds the new
// file) at once, the open handle goes on seeing the old file, and nothing
// is left behind once it closes.

namespace tesk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class FileReplacementTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(Future<T> future) {
    return loop.run(std::move(future));
  }

  Bytes readAll(RandomAccessFile& file) {
    run(file.setPosition(0));
    Bytes bytes(64);
    bytes.resize(run(file.readInto(bytes.data(), bytes.size())));
    return bytes;
  }

  // The names in the directory.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.nativeDir())) {
      found.push_back(testing::utf8Path(entry.path().filename()));
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  RunLoop loop;
  TempDir dir;
  std::shared_ptr<FileSystem> fs = makePlatformFileSystem(loop);
};

TEST_F(FileReplacementTest, DeletingAnOpenFileFreesItsNameAtOnce) {
  const std::string path = dir.file("b.lock");
  writeBytes(path, bytesOf("old"));
  auto old = run(fs->open(path, OpenMode::ReadWrite));
  run(fs->deleteFile(path));

  EXPECT_FALSE(run(fs->fileExists(path)));
  auto fresh = run(fs->open(path, OpenMode::ReadWrite));
  run(fresh->write(bytesOf("new")));
  EXPECT_FALSE(run(fs->isSameFile(*old, path)));
  EXPECT_TRUE(run(fs->isSameFile(*fresh, path)));
  EXPECT_EQ(readAll(*old), bytesOf("old"));

  run(old->close());
  run(fresh->close());
  EXPECT_EQ(names(), std::vector<std::string>{"b.lock"});
  EXPECT_EQ(readBytes(path), bytesOf("new"));
}

TEST_F(FileReplacementTest, ALockFileDeletedByItsHolderCanBeLockedAnewAtOnce) {
  const std::string path = dir.file("b.lock");
  auto holder = run(fs->open(path, OpenMode::ReadWrite));
  run(holder->lock());
  // What closing a box does: the lock file goes while the lock is held.
  run(fs->deleteFile(path));
  auto next = run(fs->open(path, OpenMode::ReadWrite));
  run(next->lock());
  EXPECT_TRUE(run(fs->isSameFile(*next, path)));
  run(holder->close());
  run(next->close());
  EXPECT_EQ(names(), std::vector<std::string>{"b.lock"});
}

TEST_F(FileReplacementTest, RenameReplacesATargetThatIsOpenElsewhere) {
  const std::string target = dir.file("b.tesk");
  const std::string source = dir.file("b.teskc");
  writeBytes(target, bytesOf("old box"));
  writeBytes(source, bytesOf("compacted"));
  auto reader = run(fs->open(target, OpenMode::Read));

  run(fs->rename(source, target));
  EXPECT_FALSE(run(fs->fileExists(source)));
  EXPECT_EQ(readBytes(target), bytesOf("compacted"));
  EXPECT_EQ(readAll(*reader), bytesOf("old box"));
  EXPECT_FALSE(run(fs->isSameFile(*reader, target)));

  run(reader->close());
  EXPECT_EQ(names(), std::vector<std::string>{"b.tesk"});
}

TEST_F(FileReplacementTest, AFailedRenameLeavesTheTargetInPlace) {
  const std::string target = dir.file("b.tesk");
  writeBytes(target, bytesOf("old box"));
  auto reader = run(fs->open(target, OpenMode::Read));
  EXPECT_THROW(run(fs->rename(dir.file("missing"), target)), std::system_error);
  EXPECT_EQ(readBytes(target), bytesOf("old box"));
  EXPECT_TRUE(run(fs->isSameFile(*reader, target)));
  run(reader->close());
  EXPECT_EQ(names(), std::vector<std::string>{"b.tesk"});
}

}  // namespace
}  // namespace tesk
