#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backend/storage_backend.h"
#include "backend/vm/read_write_sync.h"
#include "binary/binary_writer_impl.h"
#include "io/frame_io_helper.h"
#include "tesk/platform/file_system.h"

namespace tesk {

// Size of the compaction's read buffer and of the output gathered before a
// write.
inline constexpr std::size_t kCompactionBufferSize = 64000;
// Initial size of the encoding buffer of one append.
inline constexpr std::size_t kWriteBufferSize = 4096;
// An encoding buffer that grew beyond this is dropped after its append.
inline constexpr std::size_t kMaxKeptWriteBufferSize = std::size_t{1} << 20;
// Appends that wait behind one another are written together, in one write
// call, until their bytes reach this much. Half the largest kept encoding
// buffer: such a write, with the append that crosses the bound, still fits
// in that buffer, which is then kept.
inline constexpr std::size_t kCoalescedWriteBound = kMaxKeptWriteBufferSize / 2;

// The file backend of one open box: holds the box locked, loads it, appends
// batches of frames at the end of the good data, compacts and closes.
class StorageBackendVm : public StorageBackend, public std::enable_shared_from_this<StorageBackendVm> {
 public:
  // `lock` is the handle that already holds the lock on `lockFile` (the
  // backend manager takes it before it looks at the box's files).
  StorageBackendVm(std::shared_ptr<FileSystem> fileSystem, std::string boxFile, std::string lockFile,
                   std::unique_ptr<RandomAccessFile> lock);
  ~StorageBackendVm() override;

  std::string path() const override { return boxFile_; }
  bool canCompact() const override { return true; }

  // Opens the read and the append handle; the append offset becomes the
  // file's length.
  Future<void> open();
  Future<void> initialize(const TypeRegistry& registry, Keystore& keystore) override;
  void appendFrames(FrameBatch frames, Completer<void> done,
                    std::shared_ptr<AppendObserver> observer) override;
  Future<void> compact(LiveFrames frames) override;
  Future<void> close() override;

  std::int64_t appendOffset() const { return appendOffset_; }
  bool compactionPending() const { return compactionPending_; }
  // Where the first bad frame started when the box was loaded, or -1.
  std::int64_t recoveryOffset() const { return recoveryOffset_; }

 private:
  // One requested append and its caller's result.
  struct Append {
    Append(FrameBatch f, Completer<void> d, std::shared_ptr<AppendObserver> o)
        : frames(std::move(f)),
          done(std::move(d)),
          observer(std::move(o)) {}

    FrameBatch frames;
    Completer<void> done;
    std::shared_ptr<AppendObserver> observer;
    // Where its bytes lie in the encoding buffer, once encoded.
    std::size_t start = 0;
    std::size_t end = 0;
    // Why it could not be encoded, if it could not.
    std::exception_ptr encodingError;
  };

  // The task of ioSync that writes the next group of appends: every append
  // of the group, each with its own result, in order. Never fails: an error
  // goes to the append it belongs to.
  Future<void> _writeGroup();
  // Encodes appends from the front of the group of `count` appends until
  // their bytes reach kCoalescedWriteBound; returns how many it took.
  std::size_t _encodeAppends(std::size_t count);
  // Settles the first `count` appends after a write of their bytes
  // (`failure` null when it succeeded) and removes them from the queue. A
  // failure reaches the appends that had bytes in the write, or with
  // `failEvery` all of them.
  void _settleAppends(std::size_t count, const std::exception_ptr& failure, bool failEvery = false) noexcept;
  // Appends `bytes` at the append offset in one write call. On failure the
  // file is cut back to the append offset (or marked to be cut before the
  // next append) and the error is passed on; the append offset stays.
  Future<void> _appendBytes(std::span<const std::uint8_t> bytes);
  // Opens the data handles again where a failed compaction left none.
  Future<void> _ensureDataHandles();
  Future<void> _closeDataHandles();
  Future<void> _deleteQuietly(std::string path);
  // After a failed write: cuts off what it may have left beyond the append
  // offset, or marks the file to be cut before the next append.
  Future<void> _cutFailedWrite();
  BinaryWriterImpl& _appendWriter();
  // Copies `bytes` into a new side file beside the box file, forced to
  // stable storage; yields its path.
  Future<std::string> _keepDamagedBytes(std::span<const std::uint8_t> bytes);
  // Runs one compaction; once it has settled, the next request starts
  // another.
  Future<void> _compactOnce(LiveFrames frames);
  Future<void> _compact(LiveFrames frames);
  // Where a frame to be copied lies in the old file, and which frame of the
  // compaction's list it is.
  struct PlacedFrame {
    std::int64_t offset;
    std::int64_t length;
    std::size_t index;
  };
  // Copies the frames, given in file order, into `target`.
  Future<void> _copyLiveFrames(const std::vector<PlacedFrame>& placed, RandomAccessFile& target);
  Future<void> _closeInternal();
  std::string compactionFilePath() const;

  std::shared_ptr<FileSystem> fileSystem_;
  std::string boxFile_;
  std::string lockFile_;
  FrameIoHelper frameIo_;
  // The encoding buffer of appends, made by the first one.
  std::unique_ptr<BinaryWriterImpl> appendWriter_;
  // Appends requested and not settled yet, in request order; they form
  // groups, one per queued task, of the sizes in appendGroups_.
  std::deque<Append> appends_;
  std::deque<std::size_t> appendGroups_;
  // The last group's task has not started and nothing is queued behind it:
  // a new append joins that group.
  bool appendGroupOpen_ = false;
  ReadWriteSync ioSync_;
  std::unique_ptr<RandomAccessFile> readRaf_;
  std::unique_ptr<RandomAccessFile> writeRaf_;
  std::unique_ptr<RandomAccessFile> lockRaf_;
  std::int64_t appendOffset_ = 0;
  std::int64_t recoveryOffset_ = -1;
  const TypeRegistry* registry_ = nullptr;
  bool compactionPending_ = false;
  // The result of the pending compaction, which later requests share.
  Future<void> pendingCompaction_;
  // A failed append left bytes beyond the append offset that could not be
  // cut off yet.
  bool failedTail_ = false;
};

}  // namespace tesk
