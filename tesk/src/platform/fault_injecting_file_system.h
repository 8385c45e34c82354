#pragma once

// A FileSystem for tests that passes every operation on to another one and
// makes chosen calls fail: the n-th write (across all handles, optionally
// only on paths with a given ending), a short write that puts only the
// first bytes of a write into the file and then fails, a disk that fills
// up, and a failing call of any other operation. It counts the calls it
// sees, failed ones included.
//
// Every call is decided in one place (Control::decide) when it is made,
// and every call that changes a file passes through a FaultInjectingFile
// that knows its path, so per-file bookkeeping (such as what has been
// forced to stable storage and what has only been written) can be added
// there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "platform/file_system.h"

namespace tesk {

class FaultInjectingFileSystem final : public FileSystem {
 public:
  enum class Operation {
    // FileSystem
    DirectoryExists,
    CreateDirectories,
    FileExists,
    CreateFile,
    DeleteFile,
    Rename,
    ReadFile,
    Open,
    SyncDirectory,
    IsSameFile,
    // RandomAccessFile
    Length,
    Position,
    SetPosition,
    Truncate,
    Read,
    Write,
    Sync,
    Lock,
    Close,
  };
  static constexpr std::size_t kOperationCount = static_cast<std::size_t>(Operation::Close) + 1;

  // `times` for a fault that fails every matching call from then on.
  static constexpr int kEveryTime = -1;

  // The error of injected faults unless another one is asked for.
  static std::error_code ioError();
  // The error of a write that finds the disk full.
  static std::error_code diskFullError();

  explicit FaultInjectingFileSystem(std::shared_ptr<FileSystem> inner);

  // The `nth` matching call of `operation` from now on (1: the next one)
  // fails with `error`, and so do the `times - 1` matching calls after it
  // (kEveryTime: all of them). A call matches when its path ends with
  // `pathSuffix`; for a rename, when either path does. A failing call does
  // nothing, except Close, which still closes the handle (as the operating
  // systems do) before it reports the error.
  void failCall(Operation operation, int nth, std::string pathSuffix = "", int times = 1,
                std::error_code error = ioError());
  // The `nth` matching write from now on fails without writing anything.
  void failWrite(int nth, std::string pathSuffix = "");
  // The `nth` matching write from now on writes only its first `keepBytes`
  // bytes (all of them if it is shorter), then fails.
  void shortWrite(int nth, std::size_t keepBytes, std::string pathSuffix = "");
  // From now on, writes may put `bytes` more bytes into files in all; a
  // write that does not fit writes what fits and fails with diskFullError(),
  // as does every write after it. Truncation frees nothing.
  void setDiskSpace(std::int64_t bytes);
  void setUnlimitedDiskSpace();
  // Removes every pending fault and the disk space limit; counts stay.
  void clearFaults();

  // How often `operation` has been called, failed calls included.
  std::int64_t calls(Operation operation) const;
  // Bytes handed on to the wrapped file system by writes.
  std::int64_t bytesWritten() const;

  FileSystem& inner() { return *inner_; }

  Future<bool> directoryExists(const std::string& path) override;
  Future<void> createDirectories(const std::string& path) override;
  Future<bool> fileExists(const std::string& path) override;
  Future<void> createFile(const std::string& path) override;
  Future<void> deleteFile(const std::string& path) override;
  Future<void> rename(const std::string& from, const std::string& to) override;
  Future<ByteBuffer> readFile(const std::string& path) override;
  Future<std::unique_ptr<RandomAccessFile>> open(const std::string& path, OpenMode mode) override;
  Future<void> syncDirectory(const std::string& path) override;
  Future<bool> isSameFile(RandomAccessFile& file, const std::string& path) override;

  // The state shared by the file system and the handles it opened.
  class Control;

 private:
  std::shared_ptr<FileSystem> inner_;
  std::shared_ptr<Control> control_;
};

}  // namespace tesk
