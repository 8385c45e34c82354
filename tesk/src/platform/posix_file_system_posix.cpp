// The file system on POSIX systems. Each operation runs as one task on the
// event loop: the blocking call happens there and settles the operation's
// result. Handles keep their own 64-bit position and use pread/pwrite, so
// the kernel's file offset plays no part.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/file_task.h"
#include "platform/huge_pages.h"
#include "tesk/platform/file_system.h"

namespace tesk {

namespace {

// Positions are 64-bit and are cast to off_t for pread, pwrite and ftruncate; a narrower off_t
// would cut off the high bits and reach the wrong place in a large file.
static_assert(sizeof(off_t) >= 8, "64-bit file offsets are required");

// Largest single read or write handed to the kernel; longer transfers loop.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The generic category lets callers compare the code with std::errc values, such as
// no_such_file_or_directory for ENOENT.
[[noreturn]] void throwError(int error, const std::string& what) {
  throw std::system_error(std::error_code(error, std::generic_category()), what);
}

std::string quotePath(const std::string& path) { return "\"" + path + "\""; }

// The error number comes in by value, so building the message cannot change what is reported.
[[noreturn]] void throwErrno(int error, const char* operation, const std::string& path) {
  throwError(error, std::string(operation) + " " + quotePath(path));
}

// Closes a descriptor when the scope ends (used where no error can be
// reported any more).
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1, which makes the destructor do nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The caller owns the returned descriptor. An open interrupted by a signal is tried again; any
// other failure is raised with `operation` as the start of its message.
int openOrThrow(const std::string& path, int flags, const char* operation) {
  for (;;) {
    // O_CLOEXEC keeps the descriptor out of programs the process starts. The mode 0666, less the
    // umask, matters only when O_CREAT makes the file.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) throwErrno(errno, operation, path);
  }
}

// Reads until `length` bytes or the end of the file; returns the count.
std::size_t readFully(int fd, std::uint8_t* buffer, std::size_t length, std::int64_t offset,
                      const std::string& path) {
  std::size_t total = 0;
  while (total < length) {
    std::size_t chunk = std::min(length - total, kMaxTransfer);
    // One pread may return less than asked for, so each round starts `total` bytes further on. A
    // 2.5 GiB read takes at least three rounds: 1, 1 and 0.5 GiB.
    ssize_t n = ::pread(fd, buffer + total, chunk, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno, "read", path);
    }
    // Zero bytes means the end of the file, which is no error: the caller sees it as a count below
    // `length`.
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

// The state a handle's tasks share; it outlives the handle object while
// tasks are still queued.
struct Handle {
  std::string path;
  // -1 once the file has been closed; openFd turns that into an error.
  int fd = -1;
  std::int64_t position = 0;

  Handle(std::string p, int f, std::int64_t pos) : path(std::move(p)), fd(f), position(pos) {}
  // Runs when the last task or file object lets go of the state, and closes a file nobody closed
  // explicitly. A failure of this close goes unreported.
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Tasks get the descriptor through here, so an operation queued after close fails with EBADF
  // instead of reaching a descriptor number the system has since given to another file.
  int openFd() const {
    if (fd < 0) throwErrno(EBADF, "use of closed file", path);
    return fd;
  }
};

std::int64_t fileLength(int fd, const std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) throwErrno(errno, "stat", path);
  return static_cast<std::int64_t>(st.st_size);
}

class PosixRandomAccessFile final : public RandomAccessFile {
 public:
  PosixRandomAccessFile(EventLoop& loop, std::shared_ptr<Handle> handle)
      : loop_(loop),
        handle_(std::move(handle)) {}

  const std::string& path() const override { return handle_->path; }

  // As in the other operations, the task captures its own share of the handle and not `this`, so
  // the file object may be destroyed before the task runs.
  Future<std::int64_t> length() override {
    return detail::runFileTask(loop_, [h = handle_] { return fileLength(h->openFd(), h->path); });
  }

  Future<std::int64_t> position() override {
    return detail::runFileTask(loop_, [h = handle_] {
      h->openFd();
      return h->position;
    });
  }

  // Makes no system call beyond the check that the file is open. A position past the end is
  // accepted: reads there return 0 bytes, and a write there leaves a gap that reads as zeros.
  Future<void> setPosition(std::int64_t position) override {
    return detail::runFileTask(loop_, [h = handle_, position] {
      h->openFd();
      if (position < 0) throwErrno(EINVAL, "seek", h->path);
      h->position = position;
    });
  }

  // Also lengthens a shorter file, with zeros. The handle's position stays where it was, even if
  // that is now past the end.
  Future<void> truncate(std::int64_t length) override {
    return detail::runFileTask(loop_, [h = handle_, length] {
      int fd = h->openFd();
      if (length < 0) throwErrno(EINVAL, "truncate", h->path);
      for (;;) {
        if (::ftruncate(fd, static_cast<off_t>(length)) == 0) return;
        if (errno != EINTR) throwErrno(errno, "truncate", h->path);
      }
    });
  }

  // The task fills `buffer` when it runs, so the memory must stay valid until the result is
  // settled. The position is moved after the whole read: if a later round fails, it stays at the
  // start.
  Future<std::size_t> readInto(std::uint8_t* buffer, std::size_t length) override {
    return detail::runFileTask(loop_, [h = handle_, buffer, length] {
      std::size_t n = readFully(h->openFd(), buffer, length, h->position, h->path);
      h->position += static_cast<std::int64_t>(n);
      return n;
    });
  }

  // The span is captured without copying its bytes, so they must stay alive and unchanged until
  // the result is settled.
  Future<void> write(std::span<const std::uint8_t> bytes) override {
    return detail::runFileTask(loop_, [h = handle_, bytes] {
      int fd = h->openFd();
      std::size_t done = 0;
      while (done < bytes.size()) {
        std::size_t chunk = std::min(bytes.size() - done, kMaxTransfer);
        ssize_t n = ::pwrite(fd, bytes.data() + done, chunk, static_cast<off_t>(h->position));
        if (n < 0) {
          if (errno == EINTR) continue;
          throwErrno(errno, "write", h->path);
        }
        done += static_cast<std::size_t>(n);
        // Moved after every round, unlike in readInto: when a later round fails, the position
        // stands just behind the bytes already written.
        h->position += n;
      }
    });
  }

  Future<void> sync() override {
    return detail::runFileTask(loop_, [h = handle_] {
      int fd = h->openFd();
      for (;;) {
        if (::fsync(fd) == 0) return;
        if (errno != EINTR) throwErrno(errno, "sync", h->path);
      }
    });
  }

  // Does not wait: when another handle holds the lock, the operation fails at once. The lock goes
  // when the handle's descriptor is closed.
  Future<void> lock() override {
    return detail::runFileTask(loop_, [h = handle_] {
      int fd = h->openFd();
#ifdef F_OFD_SETLK
      // Open-file-description locks belong to this handle, not to the
      // process, so a second handle of the same process is refused too.
      struct flock range;
      // The l_pid field must be zero for these locks, or the kernel answers EINVAL, which would be
      // taken below for missing support.
      std::memset(&range, 0, sizeof range);
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = 0;
      range.l_len = 0;  // to the end of the file, however long it grows
      // A lock held elsewhere gives EAGAIN or EACCES and is raised here. Only EINVAL goes on to
      // flock; trying flock after a refusal could succeed, as the two kinds of lock need not see
      // each other.
      if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return;
      if (errno != EINVAL) throwErrno(errno, "lock", h->path);
        // EINVAL: a kernel without them; flock locks are per handle as well.
#endif
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
      throwErrno(errno, "lock", h->path);
    });
  }

  Future<void> close() override {
    return detail::runFileTask(loop_, [h = handle_] {
      // Closing a second time succeeds and does nothing.
      if (h->fd < 0) return;
      // Marked closed before the call, so that neither a later task nor the destructor closes the
      // same number again, even when close reports a failure.
      int fd = std::exchange(h->fd, -1);
      // The descriptor is gone whatever close reports; EINTR is no failure.
      if (::close(fd) != 0 && errno != EINTR) throwErrno(errno, "close", h->path);
    });
  }

  // Lets isSameFile keep the state alive in its own task.
  const std::shared_ptr<Handle>& sharedHandle() const { return handle_; }

 private:
  EventLoop& loop_;
  std::shared_ptr<Handle> handle_;
};

// Stats `path`; false when nothing is there.
bool statPath(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) == 0) return true;
  // ENOTDIR arises when a parent in the path is a file, as for "a/b" where "a" is a file. Other
  // errors, such as a directory that may not be searched, are raised and not taken for absence.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throwErrno(errno, "stat", path);
}

// Tasks capture copies of the paths, so a caller's strings need not outlive the call. The event
// loop is held by reference and passed on to opened files, so it must outlive both.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(EventLoop& loop) : loop_(loop) {}

  Future<bool> directoryExists(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      struct stat st;
      return statPath(path, st) && S_ISDIR(st.st_mode);
    });
  }

  Future<void> createDirectories(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      std::error_code error;
      // Directories that already exist are no error.
      std::filesystem::create_directories(std::filesystem::path(path), error);
      if (error) throw std::system_error(error, "create directories " + quotePath(path));
    });
  }

  Future<bool> fileExists(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      struct stat st;
      // Anything that is not a directory counts, devices and pipes included. stat follows symbolic
      // links, so a link to a directory gives false and a dangling one counts as absent.
      return statPath(path, st) && !S_ISDIR(st.st_mode);
    });
  }

  Future<void> createFile(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      // Without O_TRUNC or O_EXCL, an existing file is accepted and keeps its content.
      FdGuard fd(openOrThrow(path, O_WRONLY | O_CREAT, "create"));
      // Closed by hand so that a failure can be reported; release comes first so that the guard
      // does not close the number a second time.
      if (::close(fd.release()) != 0 && errno != EINTR) throwErrno(errno, "close", path);
    });
  }

  Future<void> deleteFile(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      // Removes the name; the content lives on for handles still open on it. A missing file is an
      // error (ENOENT).
      if (::unlink(path.c_str()) != 0) throwErrno(errno, "delete", path);
    });
  }

  Future<void> rename(const std::string& from, const std::string& to) override {
    return detail::runFileTask(loop_, [from, to] {
      // Replaces an existing file at `to` in one step: others see either the old file or the new
      // one under that name.
      if (::rename(from.c_str(), to.c_str()) != 0) {
        throwError(errno, "rename " + quotePath(from) + " to " + quotePath(to));
      }
    });
  }

  Future<ByteBuffer> readFile(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      FdGuard fd(openOrThrow(path, O_RDONLY, "open"));
      std::int64_t expected = fileLength(fd.get(), path);
      // Can only be true where size_t is narrower than 64 bits; there the cast below would
      // otherwise cut the length short.
      if (static_cast<std::uint64_t>(expected) > std::numeric_limits<std::size_t>::max()) {
        throwErrno(EFBIG, "read", path);
      }
      ByteBuffer bytes(static_cast<std::size_t>(expected));
      adviseHugePages(bytes.data(), bytes.size());
      std::size_t filled = readFully(fd.get(), bytes.data(), bytes.size(), 0, path);
      if (filled < bytes.size()) {
        bytes.shrinkTo(filled);  // the file shrank since it was measured
        return bytes;
      }
      // The file may have grown since it was measured (or its size is not
      // known in advance): read on until the end.
      std::uint8_t probe[4096];
      for (;;) {
        // For a file that reports length 0 but yields 5000 bytes, the rounds return 4096, 904 and
        // then 0, which ends the loop.
        std::size_t n = readFully(fd.get(), probe, sizeof probe, static_cast<std::int64_t>(filled), path);
        if (n == 0) break;
        bytes.growTo(filled + n);
        std::memcpy(bytes.data() + filled, probe, n);
        filled += n;
      }
      return bytes;
    });
  }

  Future<std::unique_ptr<RandomAccessFile>> open(const std::string& path, OpenMode mode) override {
    // The task captures the loop itself instead of `this`, so it does not depend on the file
    // system object still being there.
    EventLoop& loop = loop_;
    return detail::runFileTask(loop_, [&loop, path, mode]() -> std::unique_ptr<RandomAccessFile> {
      int flags = 0;
      switch (mode) {
        case OpenMode::Read:
          flags = O_RDONLY;
          break;
        case OpenMode::Append:
          // O_APPEND is left out on purpose of position: on Linux, pwrite on such a descriptor
          // ignores its offset and writes at the end, so setPosition would have no effect.
          flags = O_WRONLY | O_CREAT;
          break;
        case OpenMode::ReadWriteTruncate:
          flags = O_RDWR | O_CREAT | O_TRUNC;
          break;
        case OpenMode::ReadWrite:
          flags = O_RDWR | O_CREAT;
          break;
      }
      FdGuard fd(openOrThrow(path, flags, "open"));
      // An appending handle starts at the length measured now; it does not follow the end if
      // another handle lengthens the file later.
      std::int64_t position = mode == OpenMode::Append ? fileLength(fd.get(), path) : 0;
      auto handle = std::make_shared<Handle>(path, fd.release(), position);
      return std::make_unique<PosixRandomAccessFile>(loop, std::move(handle));
    });
  }

  Future<void> syncDirectory(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      // Syncing the directory forces its entries to disk, so that a file created, renamed or
      // deleted in it stays so after a crash; syncing the file alone does not promise that.
      FdGuard fd(openOrThrow(path, O_RDONLY | O_DIRECTORY, "open directory"));
      for (;;) {
        if (::fsync(fd.get()) == 0) return;
        if (errno == EINTR) continue;
        // Some file systems cannot sync a directory and say so with EINVAL:
        // there is nothing to force there.
        if (errno == EINVAL) return;
        throwErrno(errno, "sync directory", path);
      }
    });
  }

  Future<bool> isSameFile(RandomAccessFile& file, const std::string& path) override {
    auto* posixFile = dynamic_cast<PosixRandomAccessFile*>(&file);
    if (posixFile == nullptr) {
      // The wrong kind of handle is reported through the returned future, like the other failures,
      // and not thrown at the caller.
      return Future<bool>::failed(std::make_exception_ptr(
          std::invalid_argument("isSameFile: the handle does not belong to this file system")));
    }
    return detail::runFileTask(loop_, [h = posixFile->sharedHandle(), path] {
      struct stat open;
      if (::fstat(h->openFd(), &open) != 0) throwErrno(errno, "stat", h->path);
      struct stat named;
      if (!statPath(path, named)) return false;
      // Device and inode together identify a file whatever its name. After another file is renamed
      // over `path` the inodes differ and the answer is false; a second hard link to the open file
      // gives true.
      return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    });
  }

 private:
  EventLoop& loop_;
};

}  // namespace

char pathSeparator() { return '/'; }

std::shared_ptr<FileSystem> makePlatformFileSystem(EventLoop& loop) {
  return std::make_shared<PosixFileSystem>(loop);
}

}  // namespace tesk
