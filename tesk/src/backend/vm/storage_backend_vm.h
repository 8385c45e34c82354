#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backend/storage_backend.h"
#include "backend/vm/read_write_sync.h"
#include "binary/binary_writer_impl.h"
#include "io/frame_io_helper.h"
#include "platform/file_system.h"

namespace tesk {

// Size of the compaction's read buffer and of the output gathered before a
// write.
inline constexpr std::size_t kCompactionBufferSize = 64000;
// Initial size of the encoding buffer of one append.
inline constexpr std::size_t kWriteBufferSize = 4096;
// An encoding buffer that grew beyond this is dropped after its append.
inline constexpr std::size_t kMaxKeptWriteBufferSize = std::size_t{1} << 20;

// The file backend of one open box: holds the box locked, loads it, appends
// batches of frames at the end of the good data, compacts and closes.
class StorageBackendVm : public StorageBackend,
                         public std::enable_shared_from_this<StorageBackendVm> {
 public:
  // `lock` is the handle that already holds the lock on `lockFile` (the
  // backend manager takes it before it looks at the box's files).
  StorageBackendVm(std::shared_ptr<FileSystem> fileSystem, std::string boxFile,
                   std::string lockFile, std::unique_ptr<RandomAccessFile> lock);
  ~StorageBackendVm() override;

  std::string path() const override { return boxFile_; }
  bool canCompact() const override { return true; }

  // Opens the read and the append handle; the append offset becomes the
  // file's length.
  Future<void> open();
  Future<void> initialize(const TypeRegistry& registry, Keystore& keystore) override;
  Future<void> writeFrames(std::vector<FramePtr> frames) override;
  Future<void> compact(LiveFrames frames) override;
  Future<void> close() override;

  std::int64_t appendOffset() const { return appendOffset_; }
  bool compactionPending() const { return compactionPending_; }
  // Where the first bad frame started when the box was loaded, or -1.
  std::int64_t recoveryOffset() const { return recoveryOffset_; }

 private:
  // `frames` must stay alive until the result has settled.
  Future<void> _writeFrames(const std::vector<FramePtr>& frames);
  // Copies `bytes` into a new side file beside the box file, forced to
  // stable storage; yields its path.
  Future<std::string> _keepDamagedBytes(std::span<const std::uint8_t> bytes);
  Future<void> _compact(LiveFrames frames);
  Future<void> _copyLiveFrames(const std::vector<FramePtr>& sorted, RandomAccessFile& target);
  Future<void> _closeInternal();
  std::string compactionFilePath() const;

  std::shared_ptr<FileSystem> fileSystem_;
  std::string boxFile_;
  std::string lockFile_;
  FrameIoHelper frameIo_;
  // The encoding buffer of appends, made by the first one.
  std::unique_ptr<BinaryWriterImpl> appendWriter_;
  ReadWriteSync ioSync_;
  std::unique_ptr<RandomAccessFile> readRaf_;
  std::unique_ptr<RandomAccessFile> writeRaf_;
  std::unique_ptr<RandomAccessFile> lockRaf_;
  std::int64_t appendOffset_ = 0;
  std::int64_t recoveryOffset_ = -1;
  const TypeRegistry* registry_ = nullptr;
  bool compactionPending_ = false;
  // A failed append left bytes beyond the append offset that could not be
  // cut off yet.
  bool failedTail_ = false;
};

}  // namespace tesk
