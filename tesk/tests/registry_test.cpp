/*
 * Exercises the registry of open boxes in TeskImpl and, below it, the file handling of
 * BackendManager, against real files on disk. Asynchronous calls give futures that are handed to a
 * run loop, which yields the result or throws the failure, so the tests check errors around that
 * run. What ties the tests together is the lock file beside the box file: an open box holds it,
 * closing lets it go, and another registry or process is refused in between. The last tests open a
 * backend directly, to pin how paths are built and how a leftover compaction file is treated.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/vm/backend_manager.h"
#include "child_process.h"
#include "crypto/crc32.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

namespace fs = std::filesystem;
using tesk::testing::TempDir;

// The stream is flushed and closed when it goes out of scope, so the bytes are on view to other
// readers once this returns. An empty string still creates the file, which is how the marker files
// are made.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RegistryTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so no directory or loop is shared between tests.
  // Both members outlive the registries and boxes, which are locals of the test bodies.
  TempDir dir;
  RunLoop loop;
};

TEST_F(RegistryTest, OpeningBeforeInitFails) {
  TeskImpl registry;
  try {
    loop.run(registry.openBox("box"));
    FAIL();
  } catch (const TeskError& e) {
    EXPECT_EQ(e.message(), "You need to initialize Tesk or provide a path to store the box.");
  }
  EXPECT_FALSE(registry.isBoxOpen("box"));
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndFilesLowerCase) {
  TeskImpl registry;
  registry.init(dir.path());
  auto box = loop.run(registry.openBox("phoneBox"));
  EXPECT_EQ(box->name(), "phonebox");
  // Compares the handles, not the contents: a different spelling must yield the box already open,
  // not a second one.
  EXPECT_EQ(loop.run(registry.openBox("PHONEBOX")), box);
  EXPECT_EQ(registry.box("PhOnEbOx"), box);
  EXPECT_TRUE(registry.isBoxOpen("phonebox"));
  EXPECT_TRUE(fs::exists(dir.nativeDir() / "phonebox.tesk"));
  EXPECT_TRUE(fs::exists(dir.nativeDir() / "phonebox.lock"));
}

TEST_F(RegistryTest, OverlappingOpeningsShareOneBox) {
  TeskImpl registry;
  registry.init(dir.path());
  auto first = registry.openBox("b");
  // Neither future has been run yet, so this request meets an opening still in progress and must
  // join it. Opening the files a second time would run into the first one's lock.
  auto second = registry.openBox("B");
  try {
    registry.box("b");
    FAIL() << "a box still opening is not found";
  } catch (const TeskError& e) {
    EXPECT_EQ(e.message(), "Box not found. Did you forget to call Tesk.openBox()?");
  }
  auto a = loop.run(first);
  auto b = loop.run(second);
  EXPECT_EQ(a, b);
}

TEST_F(RegistryTest, ClosedBoxIsForgottenAndReopeningReadsTheFileAgain) {
  TeskImpl registry;
  registry.init(dir.path());
  auto box = loop.run(registry.openBox("b"));
  loop.run(box->put("k", Value("v")));
  loop.run(box->close());
  EXPECT_FALSE(registry.isBoxOpen("b"));
  EXPECT_FALSE(fs::exists(dir.nativeDir() / "b.lock"));
  EXPECT_THROW(registry.box("b"), TeskError);
  auto again = loop.run(registry.openBox("b"));
  // A new box object, so the value checked next came back from the file and not from the closed
  // box's memory.
  EXPECT_NE(again, box);
  EXPECT_EQ(again->get("k"), Value("v"));
}

TEST_F(RegistryTest, FailedOpeningCanBeRetried) {
  TeskImpl registry;
  registry.init(dir.path());
  // A checksum-valid frame with an unknown key kind cannot be decoded.
  std::string frame("\x0a\x00\x00\x00\x02\x00", 6);
  // The checksum covers the six bytes so far and is appended low byte first: 0x11223344 would go
  // in as 44 33 22 11.
  const std::uint32_t crc =
      Crc32::compute(reinterpret_cast<const std::uint8_t*>(frame.data()), 0, frame.size());
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>(crc >> (8 * i)));
  writeFile(dir.nativeDir() / "b.tesk", frame);
  // Tried again at once, the same error, not that the box is locked: the
  // half-opened box let go of its lock before the opening failed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      loop.run(registry.openBox("b"));
      FAIL() << "an undecodable frame opened";
    } catch (const BoxLockedError&) {
      FAIL() << "attempt " << attempt << " found the box locked";
    } catch (const std::exception&) {}
    EXPECT_FALSE(registry.isBoxOpen("b"));
  }
  // With the bad file gone the same registry opens the box, so the failed attempts left nothing
  // behind in it.
  fs::remove(dir.nativeDir() / "b.tesk");
  auto box = loop.run(registry.openBox("b"));
  EXPECT_TRUE(box->isOpen());
}

TEST_F(RegistryTest, SecondHandleInTheSameProcessIsRefusedAtOnce) {
  TeskImpl first;
  TeskImpl second;
  first.init(dir.path());
  second.init(dir.path());
  auto box = loop.run(first.openBox("b"));
  loop.run(box->put("k", Value(1)));
  // The second registry knows nothing of the first one's boxes, so the refusal has to come from
  // the lock.
  EXPECT_THROW(loop.run(second.openBox("b")), BoxLockedError);
  EXPECT_FALSE(second.isBoxOpen("b"));
  // The holder goes on unharmed.
  loop.run(box->put("k", Value(2)));
  EXPECT_TRUE(fs::exists(dir.nativeDir() / "b.lock"));
  loop.run(box->close());
  // Reading 2 shows that the write made after the refusal reached the file.
  EXPECT_EQ(loop.run(second.openBox("b"))->get("k"), Value(2));
}

#ifdef _WIN32
// The other process: opens the box in `dir`, writes to it, says so with the
// file "held", and closes the box once the file "release" appears.
int holdBoxUntilReleased(const std::string& dir) {
  // The result tells the outcomes apart: 3 if the release file never showed up, 2 for an
  // exception, 0 after a regular close.
  try {
    const fs::path base = testing::nativePath(dir);
    RunLoop loop;
    TeskImpl registry;
    registry.init(dir);
    auto box = loop.run(registry.openBox("b"));
    loop.run(box->put("from", Value("child")));
    // Written only after the put has finished, so whoever sees the file can count on the box being
    // open and locked.
    writeFile(base / "held", "");
    if (!testing::waitForFile(base / "release")) return 3;
    loop.run(box->close());
    return 0;
  } catch (...) { return 2; }
}

const int boxHolderChild = testing::runChildRole("TESK_TEST_BOX_HOLDER", holdBoxUntilReleased);

TEST_F(RegistryTest, SecondProcessIsRefusedUntilTheHolderCloses) {
  testing::ChildProcess child("TESK_TEST_BOX_HOLDER", dir.path());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(testing::waitForFile(dir.nativeDir() / "held"));
  TeskImpl registry;
  registry.init(dir.path());
  EXPECT_THROW(loop.run(registry.openBox("b")), BoxLockedError);
  writeFile(dir.nativeDir() / "release", "");
  // Waiting here comes before the reopening, which would otherwise race with the child's close.
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(loop.run(registry.openBox("b"))->get("from"), Value("child"));
}
#else
TEST_F(RegistryTest, SecondProcessIsRefusedUntilTheHolderCloses) {
  // In each pipe, index 0 is the reading end and 1 the writing end. Both are made before the fork
  // so that the two processes share them.
  int toChild[2];
  int toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stays 1 unless the whole exchange and the close succeed.
    int code = 1;
    {
      RunLoop childLoop;
      TeskImpl registry;
      registry.init(dir.path());
      auto box = childLoop.run(registry.openBox("b"));
      childLoop.run(box->put("from", Value("child")));
      char c = 'o';
      if (write(toParent[1], &c, 1) == 1 && read(toChild[0], &c, 1) == 1) {
        childLoop.run(box->close());
        code = 0;
      }
    }
    // Leaves without unwinding into gtest or destroying the fixture, whose directory the parent
    // still uses. The block above has already destroyed the child's own registry and loop.
    _exit(code);
  }
  char c;
  // Blocks until the child reports that its box is open; only then does a refusal prove anything.
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  TeskImpl registry;
  registry.init(dir.path());
  EXPECT_THROW(loop.run(registry.openBox("b")), BoxLockedError);
  ASSERT_EQ(write(toChild[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(loop.run(registry.openBox("b"))->get("from"), Value("child"));
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}
#endif

TEST_F(RegistryTest, LeftoverLockFileDoesNotMatter) {
  // The mere existence of the file must not count as a lock.
  writeFile(dir.nativeDir() / "b.lock", "");
  TeskImpl registry;
  registry.init(dir.path());
  EXPECT_TRUE(loop.run(registry.openBox("b"))->isOpen());
}

class BackendManagerTest : public RegistryTest {
 protected:
  std::shared_ptr<StorageBackend> open(const std::string& dirText) {
    auto manager = BackendManager::select();
    return loop.run(manager->open("b", dirText));
  }
};

TEST_F(BackendManagerTest, OneTrailingSeparatorIsTrimmedAndMissingDirectoriesAreMade) {
  const std::string sep(1, pathSeparator());
  const fs::path deep = dir.nativeDir() / "x" / "y" / "z";
  auto backend = open(deep.string() + sep);
  // One separator is trimmed before the file name is joined on, so "z/" gives "z/b.tesk". With
  // two, one remains, and "z//" gives "z//b.tesk".
  EXPECT_EQ(backend->path(), deep.string() + sep + "b.tesk");
  EXPECT_TRUE(fs::exists(deep / "b.tesk"));
  EXPECT_EQ(fs::file_size(deep / "b.tesk"), 0u);
  // Both spellings lead to the same files, so the lock must be released before the second opening.
  loop.run(backend->close());

  auto doubled = open(deep.string() + sep + sep);
  EXPECT_EQ(doubled->path(), deep.string() + sep + sep + "b.tesk");
  loop.run(doubled->close());
}

TEST_F(BackendManagerTest, StaleCompactionFileIsDeleted) {
  // When both files exist the box file wins and keeps its bytes. They need not be valid frames,
  // since the backend's opening does not decode them.
  writeFile(dir.nativeDir() / "b.tesk", "box bytes");
  writeFile(dir.nativeDir() / "b.teskc", "partial");
  ::testing::internal::CaptureStdout();
  auto backend = open(dir.path());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(dir.nativeDir() / "b.teskc"));
  EXPECT_EQ(readFile(dir.nativeDir() / "b.tesk"), "box bytes");
  loop.run(backend->close());
}

TEST_F(BackendManagerTest, LoneCompactionFileIsRestored) {
  writeFile(dir.nativeDir() / "b.teskc", "compacted");
  ::testing::internal::CaptureStdout();
  auto backend = open(dir.path());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Restoring compacted file.\n");
  EXPECT_FALSE(fs::exists(dir.nativeDir() / "b.teskc"));
  EXPECT_EQ(readFile(dir.nativeDir() / "b.tesk"), "compacted");
  loop.run(backend->close());
}

TEST_F(BackendManagerTest, LockedBoxLeavesItsCompactionFileAlone) {
  TeskImpl holder;
  holder.init(dir.path());
  auto box = loop.run(holder.openBox("b"));
  writeFile(dir.nativeDir() / "b.teskc", "being written by the holder");
  // The lock has to be taken before any clean-up of compaction files; the other order would delete
  // a file the holder is still writing.
  EXPECT_THROW(open(dir.path()), BoxLockedError);
  EXPECT_TRUE(fs::exists(dir.nativeDir() / "b.teskc"));
  loop.run(box->close());
}

}  // namespace
}  // namespace tesk
