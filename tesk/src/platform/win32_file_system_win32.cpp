// The file system on Windows. Each operation runs as one task on the event
// loop: the blocking call happens there and settles the operation's result.
// Paths arrive as UTF-8 and go to the wide-character API as UTF-16. Handles
// keep their own 64-bit position and pass it with every read and write, so
// the system's file pointer plays no part.

#include "platform/windows_include.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file_task.h"
#include "platform/windows_text.h"
#include "tesk/platform/file_system.h"

namespace tesk {

namespace {

// Largest single read or write handed to the system; longer transfers loop.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

// Every handle lets others read, write, delete and rename the file: boxes
// exclude each other with the lock, not with sharing modes.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string quotePath(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void throwError(DWORD error, const std::string& what) {
  throw std::system_error(std::error_code(static_cast<int>(error), std::system_category()), what);
}

[[noreturn]] void throwLastError(const char* operation, const std::string& path) {
  throwError(::GetLastError(), std::string(operation) + " " + quotePath(path));
}

std::wstring widen(const std::string& path) {
  if (path.empty()) return std::wstring();
  if (path.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throwError(ERROR_FILENAME_EXCED_RANGE, "path " + quotePath(path));
  }
  try {
    return wideFromUtf8(path);
  } catch (const std::system_error& error) {
    throw std::system_error(error.code(), "convert path " + quotePath(path));
  }
}

OVERLAPPED overlappedAt(std::int64_t offset) {
  OVERLAPPED overlapped;
  std::memset(&overlapped, 0, sizeof overlapped);
  auto value = static_cast<std::uint64_t>(offset);
  overlapped.Offset = static_cast<DWORD>(value & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(value >> 32);
  return overlapped;
}

// Closes a handle when the scope ends (used where no error can be reported
// any more).
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  ~HandleGuard() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

HANDLE openOrThrow(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                   const char* operation) {
  std::wstring wide = widen(path);
  HANDLE handle = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throwLastError(operation, path);
  return handle;
}

std::int64_t fileLength(HANDLE handle, const std::string& path) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle, &size)) throwLastError("stat", path);
  return static_cast<std::int64_t>(size.QuadPart);
}

// Reads until `length` bytes or the end of the file; returns the count.
std::size_t readFully(HANDLE handle, std::uint8_t* buffer, std::size_t length, std::int64_t offset,
                      const std::string& path) {
  std::size_t total = 0;
  while (total < length) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - total, kMaxTransfer));
    OVERLAPPED overlapped = overlappedAt(offset + static_cast<std::int64_t>(total));
    DWORD n = 0;
    if (!::ReadFile(handle, buffer + total, chunk, &n, &overlapped)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throwError(error, "read " + quotePath(path));
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

// A name beside `path` that nothing else uses, for moving a file out of
// the way.
std::wstring asideName(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  return path + L".aside-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(counter.fetch_add(1));
}

// Deletes the file at `wide`. A file that is still open somewhere is only
// marked for deletion by the system and keeps its name until its last
// handle closes; until then the name can be neither opened anew nor
// replaced. As on POSIX systems, the name is freed at once here: the file
// is first moved to a name of its own beside it, then deleted there (it
// goes when its last handle closes). Returns false with the last error
// set when the file cannot be deleted.
bool deleteNow(const std::wstring& wide) {
  const std::wstring aside = asideName(wide);
  if (!::MoveFileExW(wide.c_str(), aside.c_str(), 0)) return ::DeleteFileW(wide.c_str()) != 0;
  if (::DeleteFileW(aside.c_str())) return true;
  const DWORD error = ::GetLastError();
  ::MoveFileExW(aside.c_str(), wide.c_str(), 0);
  ::SetLastError(error);
  return false;
}

// Milliseconds to wait before each attempt of a rename that another
// process's handle refuses: about a second in all.
constexpr DWORD kRenameRetryPauses[] = {0, 20, 50, 100, 200, 300, 400};

// Moves `from` to `to`, replacing `to`; the system's error, or
// ERROR_SUCCESS.
DWORD replaceFile(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(from.c_str(), to.c_str(), kReplace)) return ERROR_SUCCESS;
  DWORD error = ::GetLastError();
  // The system refuses to replace a file that is open somewhere (a reader
  // in another process). The open file is moved aside first and deleted
  // once the new one has its name; a crash in between leaves the source
  // under its own name, which the box's opening restores.
  const std::wstring aside = asideName(to);
  if (error == ERROR_ACCESS_DENIED && ::MoveFileExW(to.c_str(), aside.c_str(), 0)) {
    if (::MoveFileExW(from.c_str(), to.c_str(), kReplace)) {
      ::DeleteFileW(aside.c_str());
      return ERROR_SUCCESS;
    }
    error = ::GetLastError();
    ::MoveFileExW(aside.c_str(), to.c_str(), 0);
  }
  return error;
}

// Attributes of `path`; false when nothing is there.
bool attributesOf(const std::string& path, DWORD& attributes) {
  std::wstring wide = widen(path);
  attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  throwError(error, "stat " + quotePath(path));
}

// The state a handle's tasks share; it outlives the handle object while
// tasks are still queued.
struct Handle {
  std::string path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::int64_t position = 0;
  bool locked = false;

  Handle(std::string p, HANDLE h, std::int64_t pos) : path(std::move(p)), handle(h), position(pos) {}
  ~Handle() { release(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE openHandle() const {
    if (handle == INVALID_HANDLE_VALUE)
      throwError(ERROR_INVALID_HANDLE, "use of closed file " + quotePath(path));
    return handle;
  }

  // Closes the handle; returns false (with the last error set) when the
  // system reports a failure. The handle is released either way.
  bool release() {
    if (handle == INVALID_HANDLE_VALUE) return true;
    HANDLE h = std::exchange(handle, INVALID_HANDLE_VALUE);
    if (locked) {
      // Closing releases the lock too, but only eventually: unlock first so
      // that a new opener does not find it still held.
      OVERLAPPED overlapped = overlappedAt(0);
      ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &overlapped);
      locked = false;
    }
    return ::CloseHandle(h) != 0;
  }
};

class Win32RandomAccessFile final : public RandomAccessFile {
 public:
  Win32RandomAccessFile(EventLoop& loop, std::shared_ptr<Handle> handle)
      : loop_(loop),
        handle_(std::move(handle)) {}

  const std::string& path() const override { return handle_->path; }

  Future<std::int64_t> length() override {
    return detail::runFileTask(loop_, [h = handle_] { return fileLength(h->openHandle(), h->path); });
  }

  Future<std::int64_t> position() override {
    return detail::runFileTask(loop_, [h = handle_] {
      h->openHandle();
      return h->position;
    });
  }

  Future<void> setPosition(std::int64_t position) override {
    return detail::runFileTask(loop_, [h = handle_, position] {
      h->openHandle();
      if (position < 0) throwError(ERROR_NEGATIVE_SEEK, "seek " + quotePath(h->path));
      h->position = position;
    });
  }

  Future<void> truncate(std::int64_t length) override {
    return detail::runFileTask(loop_, [h = handle_, length] {
      HANDLE handle = h->openHandle();
      if (length < 0) throwError(ERROR_NEGATIVE_SEEK, "truncate " + quotePath(h->path));
      // SetEndOfFile cuts at the system's file pointer, which nothing else
      // uses here.
      LARGE_INTEGER end;
      end.QuadPart = length;
      if (!::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN)) throwLastError("truncate", h->path);
      if (!::SetEndOfFile(handle)) throwLastError("truncate", h->path);
    });
  }

  Future<std::size_t> readInto(std::uint8_t* buffer, std::size_t length) override {
    return detail::runFileTask(loop_, [h = handle_, buffer, length] {
      std::size_t n = readFully(h->openHandle(), buffer, length, h->position, h->path);
      h->position += static_cast<std::int64_t>(n);
      return n;
    });
  }

  Future<void> write(std::span<const std::uint8_t> bytes) override {
    return detail::runFileTask(loop_, [h = handle_, bytes] {
      HANDLE handle = h->openHandle();
      std::size_t done = 0;
      while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kMaxTransfer));
        OVERLAPPED overlapped = overlappedAt(h->position);
        DWORD n = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &n, &overlapped)) {
          throwLastError("write", h->path);
        }
        if (n == 0) throwError(ERROR_WRITE_FAULT, "write " + quotePath(h->path));
        done += n;
        h->position += n;
      }
    });
  }

  Future<void> sync() override {
    return detail::runFileTask(loop_, [h = handle_] {
      if (!::FlushFileBuffers(h->openHandle())) throwLastError("sync", h->path);
    });
  }

  Future<void> lock() override {
    return detail::runFileTask(loop_, [h = handle_] {
      HANDLE handle = h->openHandle();
      // The whole range a file can have; byte-range locks on Windows are
      // held per handle, so a second handle of this process is refused too.
      OVERLAPPED overlapped = overlappedAt(0);
      if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                        &overlapped)) {
        throwLastError("lock", h->path);
      }
      h->locked = true;
    });
  }

  Future<void> close() override {
    return detail::runFileTask(loop_, [h = handle_] {
      if (!h->release()) throwLastError("close", h->path);
    });
  }

  const std::shared_ptr<Handle>& sharedHandle() const { return handle_; }

 private:
  EventLoop& loop_;
  std::shared_ptr<Handle> handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  explicit Win32FileSystem(EventLoop& loop) : loop_(loop) {}

  Future<bool> directoryExists(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      DWORD attributes = 0;
      return attributesOf(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    });
  }

  Future<void> createDirectories(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      std::error_code error;
      std::filesystem::create_directories(std::filesystem::path(widen(path)), error);
      if (error) throw std::system_error(error, "create directories " + quotePath(path));
    });
  }

  Future<bool> fileExists(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      DWORD attributes = 0;
      return attributesOf(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    });
  }

  Future<void> createFile(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      HandleGuard handle(openOrThrow(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, "create"));
      if (!::CloseHandle(handle.release())) throwLastError("close", path);
    });
  }

  Future<void> deleteFile(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      std::wstring wide = widen(path);
      if (!deleteNow(wide)) throwLastError("delete", path);
    });
  }

  Future<void> rename(const std::string& from, const std::string& to) override {
    return detail::runFileTask(loop_, [from, to] {
      std::wstring wideFrom = widen(from);
      std::wstring wideTo = widen(to);
      // A virus scanner, an indexer or a backup tool may hold either file
      // for a moment without sharing its deletion: the rename is refused
      // with a sharing violation or access denied while it does. It is
      // tried again a few times over about a second before it counts as
      // failed. The pauses hold up the loop's thread, as every file task
      // does while it runs; only a refused rename pauses at all.
      DWORD error = ERROR_SUCCESS;
      for (DWORD pause : kRenameRetryPauses) {
        if (pause != 0) ::Sleep(pause);
        error = replaceFile(wideFrom, wideTo);
        if (error == ERROR_SUCCESS) return;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
      }
      throwError(error, "rename " + quotePath(from) + " to " + quotePath(to));
    });
  }

  Future<ByteBuffer> readFile(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {
      HandleGuard handle(openOrThrow(path, GENERIC_READ, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, "open"));
      std::int64_t expected = fileLength(handle.get(), path);
      if (static_cast<std::uint64_t>(expected) > std::numeric_limits<std::size_t>::max()) {
        throwError(ERROR_FILE_TOO_LARGE, "read " + quotePath(path));
      }
      ByteBuffer bytes(static_cast<std::size_t>(expected));
      std::size_t filled = readFully(handle.get(), bytes.data(), bytes.size(), 0, path);
      if (filled < bytes.size()) {
        bytes.shrinkTo(filled);  // the file shrank since it was measured
        return bytes;
      }
      // The file may have grown since it was measured: read on to the end.
      std::uint8_t probe[4096];
      for (;;) {
        std::size_t n = readFully(handle.get(), probe, sizeof probe, static_cast<std::int64_t>(filled), path);
        if (n == 0) break;
        bytes.growTo(filled + n);
        std::memcpy(bytes.data() + filled, probe, n);
        filled += n;
      }
      return bytes;
    });
  }

  Future<std::unique_ptr<RandomAccessFile>> open(const std::string& path, OpenMode mode) override {
    EventLoop& loop = loop_;
    return detail::runFileTask(loop_, [&loop, path, mode]() -> std::unique_ptr<RandomAccessFile> {
      DWORD access = 0;
      DWORD disposition = 0;
      switch (mode) {
        case OpenMode::Read:
          access = GENERIC_READ;
          disposition = OPEN_EXISTING;
          break;
        case OpenMode::Append:
          access = GENERIC_WRITE;
          disposition = OPEN_ALWAYS;
          break;
        case OpenMode::ReadWriteTruncate:
          access = GENERIC_READ | GENERIC_WRITE;
          disposition = CREATE_ALWAYS;
          break;
        case OpenMode::ReadWrite:
          access = GENERIC_READ | GENERIC_WRITE;
          disposition = OPEN_ALWAYS;
          break;
      }
      HandleGuard handle(openOrThrow(path, access, disposition, FILE_ATTRIBUTE_NORMAL, "open"));
      std::int64_t position = mode == OpenMode::Append ? fileLength(handle.get(), path) : 0;
      auto shared = std::make_shared<Handle>(path, handle.release(), position);
      return std::make_unique<Win32RandomAccessFile>(loop, std::move(shared));
    });
  }

  // Directory entries need no separate flush on Windows; the rename is
  // written through.
  Future<void> syncDirectory(const std::string& path) override {
    return detail::runFileTask(loop_, [path] {});
  }

  Future<bool> isSameFile(RandomAccessFile& file, const std::string& path) override {
    auto* win32File = dynamic_cast<Win32RandomAccessFile*>(&file);
    if (win32File == nullptr) {
      return Future<bool>::failed(std::make_exception_ptr(
          std::invalid_argument("isSameFile: the handle does not belong to this file system")));
    }
    return detail::runFileTask(loop_, [h = win32File->sharedHandle(), path] {
      HANDLE handle = h->openHandle();
      // A file deleted while handles are open on it may keep its name until
      // the last one closes ("delete pending"): its name is on its way out.
      FILE_STANDARD_INFO standard;
      if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        throwLastError("stat", h->path);
      }
      if (standard.DeletePending) return false;
      BY_HANDLE_FILE_INFORMATION open;
      if (!::GetFileInformationByHandle(handle, &open)) throwLastError("stat", h->path);
      std::wstring wide = widen(path);
      // No access rights needed to read the identity; directories open only
      // with backup semantics.
      HANDLE probe = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (probe == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        throwError(error, "open " + quotePath(path));
      }
      HandleGuard guard(probe);
      BY_HANDLE_FILE_INFORMATION named;
      if (!::GetFileInformationByHandle(probe, &named)) throwLastError("stat", path);
      return open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
             open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
    });
  }

 private:
  EventLoop& loop_;
};

}  // namespace

char pathSeparator() { return '\\'; }

std::shared_ptr<FileSystem> makePlatformFileSystem(EventLoop& loop) {
  return std::make_shared<Win32FileSystem>(loop);
}

}  // namespace tesk
