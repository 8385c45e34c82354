#pragma once

// A FileSystem for tests that passes every operation on to another one and
// makes chosen calls fail: the n-th write (across all handles, optionally
// only on paths with a given ending), a short write that puts only the
// first bytes of a write into the file and then fails, a disk that fills
// up, and a failing call of any other operation. It counts the calls it
// sees, failed ones included.
//
// It can also play a power cut. While it tracks power loss it keeps, for
// every file, the content last forced to stable storage beside the content
// written since, and for every directory the entries last forced beside the
// changes made since; at a cut it yields the files as a crash could leave
// them. The bookkeeping is done when a call is made, which is also the
// order in which the wrapped file system carries the calls out.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tesk/platform/file_system.h"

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

  // Power loss. From trackPowerLoss() on, every file and directory entry
  // made through this file system is tracked; `forcedFiles` are files that
  // are already there and on stable storage (the wrapped file system must
  // hold them with that content). Other files that exist before tracking
  // begins are left out of crash images. Files are told apart by their
  // path as given, so the paths must be spelled as the engine spells them.
  void trackPowerLoss(const std::map<std::string, std::vector<std::uint8_t>>& forcedFiles = {});
  // Calls that change what is on disk, counted since tracking began:
  // creating, deleting and renaming files, opening one for writing,
  // writing, truncating, and forcing a file or a directory.
  std::int64_t powerSteps() const;
  // The next `steps` such calls go through; then the power goes off: the
  // call after them and every later call of any kind fails with ioError()
  // and does nothing (a close still releases the handle).
  void cutPowerAfter(std::int64_t steps);
  bool powerIsOff() const;

  // What a crash makes of the data that was not forced.
  enum class CrashMode {
    // Only what was forced survives: unforced directory changes are undone
    // and every file holds its forced content.
    LoseUnforced,
    // Everything written survives, as after an orderly shutdown.
    KeepUnforced,
    // Directory changes survive; of each file's unforced tail a random
    // leading part survives, and an unforced truncation may be undone.
    PartlyKept,
    // Directory changes survive; unforced bytes written beyond a file's
    // forced length keep their length but read as zeros.
    Zeros,
    // As Zeros, with random bytes instead of zeros.
    Garbage,
    // In every directory a random leading part of the unforced changes
    // survives (a create, delete or rename is lost or kept as a whole, in
    // the order made); every file suffers one of the modes above, at random.
    Random,
  };
  // The files, by path, as a crash at the cut (or now, while the power is
  // on) could leave them. `seed` drives the random choices.
  std::map<std::string, std::vector<std::uint8_t>> crashImage(CrashMode mode, std::uint32_t seed = 0) const;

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
