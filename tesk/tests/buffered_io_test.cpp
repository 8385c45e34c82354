/*
 * Tests a buffering reader and a buffering writer on real files, through a file system that counts
 * calls and fails them on request. The tests load bytes into the reader and then view or skip
 * them, comparing what they see with the known content and the number of reads. The writer is
 * given pieces and flushed, and the file is closed before its bytes are read back. The counts show
 * that data is gathered into few calls, and the injected faults show what is left in the buffers
 * after an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"
#include "platform/fault_injecting_file_system.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"

namespace tesk {
namespace {

using Op = FaultInjectingFileSystem::Operation;
using testing::patternBytes;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

using Bytes = std::vector<std::uint8_t>;

// The range must lie within `bytes`; nothing here checks it.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Spans have no comparison operator, so a view is copied into a vector before it is compared.
Bytes copyOf(std::span<const std::uint8_t> view) { return Bytes(view.begin(), view.end()); }

// Real files, reached through a fault-injecting file system that counts
// the reads and writes.
class BufferedIoTest : public ::testing::Test {
 protected:
  // Drives the loop until the future settles and throws its error, if it has one.
  template <typename T>
  T run(Future<T> future) {
    return loop.run(std::move(future));
  }

  // A file holding `content`, opened for reading.
  std::unique_ptr<RandomAccessFile> fileWith(const Bytes& content) {
    writeBytes(path, content);
    return run(fs->open(path, OpenMode::Read));
  }

  // Both counts run from the start of the test and include failed calls. Helpers that work on the
  // path directly, such as writeBytes, are not counted.
  std::int64_t reads() const { return fs->calls(Op::Read); }
  std::int64_t writes() const { return fs->calls(Op::Write); }

  // The initializers below run in the order of declaration: `fs` needs `loop`, and `path` needs
  // `dir`, so those two must stay in front.
  RunLoop loop;
  TempDir dir;
  std::shared_ptr<FaultInjectingFileSystem> fs =
      std::make_shared<FaultInjectingFileSystem>(makePlatformFileSystem(loop));
  std::string path = dir.file("box.tesk");
};

TEST_F(BufferedIoTest, ReaderOnATenByteFile) {
  const Bytes content = patternBytes(10);
  auto file = fileWith(content);
  BufferedFileReader reader(*file);
  EXPECT_EQ(reader.bufferSize(), BufferedFileReader::kDefaultBufferSize);
  // The result is the number of bytes buffered, not the number asked for, so a request for 4
  // reports the whole file. At the end of the file it is 0, without an error.
  EXPECT_EQ(run(reader.loadBytes(4)), 10);
  EXPECT_EQ(copyOf(reader.viewBytes(10)), content);
  EXPECT_EQ(reader.offset(), 10);
  EXPECT_EQ(run(reader.loadBytes(1)), 0);
  EXPECT_EQ(reader.remaining(), 0);
  EXPECT_EQ(reader.offset(), 10);
}

TEST_F(BufferedIoTest, ReaderReadsNothingWhenEnoughIsBuffered) {
  const Bytes content = patternBytes(100000);
  auto file = fileWith(content);
  BufferedFileReader reader(*file);
  EXPECT_EQ(run(reader.loadBytes(10)), 64000);  // a whole buffer, not just 10
  EXPECT_EQ(reads(), 1);
  reader.skipBytes(100);
  // Exactly the 63900 bytes left after the skip are asked for, the largest request that needs no
  // further read.
  EXPECT_EQ(run(reader.loadBytes(63900)), 63900);
  EXPECT_EQ(run(reader.loadBytes(1)), 63900);
  EXPECT_EQ(reads(), 1);
  EXPECT_EQ(reader.offset(), 100);
}

TEST_F(BufferedIoTest, ALargerRequestReplacesTheBufferKeepingUnconsumedBytesInFront) {
  const Bytes content = patternBytes(200000);
  auto file = fileWith(content);
  BufferedFileReader reader(*file);
  run(reader.loadBytes(1));
  reader.skipBytes(1000);
  // 63000 unconsumed bytes are still buffered, but 100000 do not fit into 64000, so the buffer has
  // to grow and keep them in front of the newly read ones.
  EXPECT_EQ(run(reader.loadBytes(100000)), 100000);
  EXPECT_EQ(reader.bufferSize(), 100000u);
  EXPECT_EQ(copyOf(reader.viewBytes(100000)), slice(content, 1000, 100000));
  EXPECT_EQ(reader.offset(), 101000);
  // The larger buffer stays: the next load fills all of it.
  EXPECT_EQ(run(reader.loadBytes(1)), 99000);
  EXPECT_EQ(copyOf(reader.viewBytes(99000)), slice(content, 101000, 99000));
  EXPECT_EQ(run(reader.loadBytes(1)), 0);
}

TEST_F(BufferedIoTest, UnconsumedBytesMoveToTheFrontOfAKeptBuffer) {
  const Bytes content = patternBytes(150000);
  auto file = fileWith(content);
  BufferedFileReader reader(*file);
  run(reader.loadBytes(1));
  reader.skipBytes(63990);
  // Ten bytes are left and 20 are wanted. That fits the buffer, so it keeps its size: the ten move
  // to the front and 63990 more are read behind them.
  EXPECT_EQ(run(reader.loadBytes(20)), 64000);
  EXPECT_EQ(reader.bufferSize(), 64000u);
  EXPECT_EQ(copyOf(reader.viewBytes(64000)), slice(content, 63990, 64000));
  // Only 22010 bytes of the file are left, so the request for 30000 yields those and does not
  // fail.
  EXPECT_EQ(run(reader.loadBytes(30000)), 150000 - 127990);
}

TEST_F(BufferedIoTest, AWalkThroughAFileSeesItsContentAtEveryOffset) {
  // Steps of every size, some larger than the buffer, alternately skipped
  // and viewed, from a position that is not the start of the file.
  constexpr std::size_t kStart = 500;
  const Bytes content = patternBytes(400000, 7);
  auto file = fileWith(content);
  run(file->setPosition(kStart));
  BufferedFileReader reader(*file, 4096);

  // There are 11 steps, an odd number, so a step that is skipped in the first round is viewed in
  // the second. They add up to 224846 bytes, and the walk ends in the second round at the step of
  // 123456, with only 78264 bytes left.
  const std::size_t steps[] = {1, 4095, 4096, 4097, 3, 10000, 70000, 2, 4096, 123456, 5000};
  std::size_t at = kStart;
  bool view = false;
  for (std::size_t round = 0; at < content.size(); ++round) {
    std::size_t step = steps[round % std::size(steps)];
    auto n = static_cast<std::int64_t>(step);
    std::int64_t available = run(reader.loadBytes(n));
    std::size_t left = content.size() - at;
    // At the end of the file the step shrinks to what is there, so the walk stops exactly at the
    // last byte.
    if (left < step) {
      EXPECT_EQ(available, static_cast<std::int64_t>(left));  // the file ended
      step = left;
      n = available;
    }
    ASSERT_GE(available, n);
    if (view) {
      ASSERT_EQ(copyOf(reader.viewBytes(n)), slice(content, at, step)) << "at " << at;
    } else {
      reader.skipBytes(n);
    }
    view = !view;
    at += step;
    // The reader counts its offset from where it started, not from the start of the file.
    ASSERT_EQ(reader.offset(), static_cast<std::int64_t>(at - kStart));
  }
  EXPECT_EQ(run(reader.loadBytes(1)), 0);
}

TEST_F(BufferedIoTest, ReaderRefusesToConsumeMoreThanIsBuffered) {
  auto file = fileWith(patternBytes(10));
  BufferedFileReader reader(*file);
  EXPECT_THROW(reader.skipBytes(1), std::out_of_range);
  run(reader.loadBytes(1));
  EXPECT_THROW(reader.viewBytes(11), std::out_of_range);
  EXPECT_THROW(reader.skipBytes(-1), std::out_of_range);
  // The refused calls must not have consumed anything.
  EXPECT_EQ(reader.remaining(), 10);
}

TEST_F(BufferedIoTest, AReadErrorReachesTheCaller) {
  auto file = fileWith(patternBytes(10));
  BufferedFileReader reader(*file);
  fs->failCall(Op::Read, 1);
  try {
    run(reader.loadBytes(4));
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) { EXPECT_EQ(e.code(), FaultInjectingFileSystem::ioError()); }
  // The failed read must leave no bytes that look as if they had been loaded.
  EXPECT_EQ(reader.remaining(), 0);
}

TEST_F(BufferedIoTest, WriterWritesNothingBelowTheThresholdThenEverythingInOneCall) {
  auto file = run(fs->open(path, OpenMode::ReadWriteTruncate));
  BufferedFileWriter writer(*file);
  const Bytes content = patternBytes(64000);
  run(writer.write(std::span(content).first(63999)));
  EXPECT_EQ(writes(), 0);
  EXPECT_EQ(run(file->length()), 0);
  // This byte brings the buffer to exactly 64000, which is enough to write it out, all in one
  // call.
  run(writer.write(std::span(content).last(1)));
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(writer.pendingBytes(), 0);
  run(writer.flush());  // nothing pending: no write
  EXPECT_EQ(writes(), 1);
  run(file->close());
  EXPECT_EQ(readBytes(path), content);
}

TEST_F(BufferedIoTest, WriterGathersPiecesIntoFewWritesAtTheFilePosition) {
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
    std::int64_t writesBeforeFlush;
    std::int64_t writesAfterFlush;
  };
  // The threshold is 64000 bytes. In the last case each of the first two pieces is written at
  // once, 10 + 63990 makes the third write, and the remaining 7 bytes wait for the flush. A piece
  // of 100000 is not split.
  const Case cases[] = {
      {"one piece over the threshold", {100000}, 1, 1},
      {"crossing the threshold on the third piece", {30000, 30000, 30000}, 1, 1},
      {"a remainder left for the flush", {63999, 1, 5}, 1, 2},
      {"small pieces only", {10, 20, 30}, 0, 1},
      {"several write-outs", {64000, 64000, 10, 63990, 7}, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes prefix = patternBytes(16, 99);
    writeBytes(path, prefix);
    auto file = run(fs->open(path, OpenMode::ReadWrite));
    // The writer has to start at the file's position; if it began at 0, it would overwrite the
    // prefix.
    run(file->setPosition(static_cast<std::int64_t>(prefix.size())));
    // The count goes on from case to case, so each one measures from here.
    const std::int64_t before = writes();

    BufferedFileWriter writer(*file);
    Bytes expected = prefix;
    std::uint32_t seed = 1;
    for (std::size_t size : c.pieces) {
      // Each piece has its own seed, so that pieces in the wrong order would show in the
      // comparison.
      const Bytes piece = patternBytes(size, seed++);
      run(writer.write(piece));
      expected.insert(expected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(writes() - before, c.writesBeforeFlush);
    run(writer.flush());
    EXPECT_EQ(writes() - before, c.writesAfterFlush);
    run(file->close());
    EXPECT_EQ(readBytes(path), expected);
  }
}

TEST_F(BufferedIoTest, AFailedWriteReachesTheCallerAndItsBytesAreGone) {
  auto file = run(fs->open(path, OpenMode::ReadWriteTruncate));
  BufferedFileWriter writer(*file, 100);
  fs->failWrite(1);
  try {
    // The temporary bytes live until the end of this statement, and so for as long as the write
    // runs.
    run(writer.write(patternBytes(100)));
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) { EXPECT_EQ(e.code(), FaultInjectingFileSystem::ioError()); }
  EXPECT_EQ(writer.pendingBytes(), 0);
  run(writer.flush());
  // Still only the failed write: its bytes were dropped, so the flush has nothing to write and
  // does not try them again.
  EXPECT_EQ(writes(), 1);

  const Bytes after = patternBytes(10, 3);
  run(writer.write(after));
  run(writer.flush());
  run(file->close());
  // The later bytes stand at the start of the file, so the failed write neither left data behind
  // nor moved the position.
  EXPECT_EQ(readBytes(path), after);
}

}  // namespace
}  // namespace tesk
