#pragma once

// The engine's only way to the file system. Every operation is
// asynchronous: the real implementations run it as a task on the event loop
// and settle its result there, and nothing above this interface may assume
// when (or on which turn) a file operation completes. Failures of the
// operating system are std::system_error carrying the OS error code and the
// path in the message; they are passed on, never swallowed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tesk/async/future.h"
#include "tesk/platform/byte_buffer.h"

namespace tesk {

enum class OpenMode {
  // Read only; the file must exist. Position 0.
  Read,
  // Write only; created if missing, content kept, position at the end.
  // Writes go to the handle's position (they are not forced to the end),
  // so the position may be moved back to overwrite a failed tail.
  Append,
  // Read and write; created if missing, truncated to 0 bytes. Position 0.
  ReadWriteTruncate,
  // Read and write; created if missing, content kept. Position 0.
  ReadWrite,
};

// Every operation below reports failure through its future, never by
// throwing: std::system_error with the operating system's error code and
// the path in its message.

// An open file with a position of its own. Operations on one handle take
// effect in the order they were called, even when the caller does not wait
// for one before calling the next. Buffers handed to readInto and write
// must stay valid until the operation's result settles. After close every
// operation except close fails (EBADF / ERROR_INVALID_HANDLE).
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;

  virtual const std::string& path() const = 0;
  virtual Future<std::int64_t> length() = 0;
  virtual Future<std::int64_t> position() = 0;
  // Any position >= 0, also beyond the end (a later write fills the gap
  // with zero bytes).
  virtual Future<void> setPosition(std::int64_t position) = 0;
  // Cuts or extends the file to `length` bytes; the position is unchanged.
  virtual Future<void> truncate(std::int64_t length) = 0;
  // Reads up to `length` bytes at the position and advances it by the
  // number read. Short reads of the operating system are repeated, so fewer
  // than `length` bytes come back only at the end of the file. A failed
  // read leaves the position where it was.
  virtual Future<std::size_t> readInto(std::uint8_t* buffer, std::size_t length) = 0;
  // Writes all of `bytes` at the position and advances it, or fails. When it
  // fails part-way, the position has advanced by the bytes that did reach
  // the file.
  virtual Future<void> write(std::span<const std::uint8_t> bytes) = 0;
  // Forces the file's content to stable storage.
  virtual Future<void> sync() = 0;
  // Takes an exclusive lock over the whole file without waiting. Fails at
  // once with std::system_error when anyone else holds a lock on the file,
  // another handle of this same process included. The handle must be open
  // for writing (ReadWrite or ReadWriteTruncate).
  virtual Future<void> lock() = 0;
  // Closes the handle, releasing its lock. Closing a closed handle does
  // nothing. The handle is released even when the OS reports an error.
  virtual Future<void> close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Future<bool> directoryExists(const std::string& path) = 0;
  // Creates the directory and every missing parent; an existing directory
  // is fine.
  virtual Future<void> createDirectories(const std::string& path) = 0;
  // True for an existing entry that is not a directory.
  virtual Future<bool> fileExists(const std::string& path) = 0;
  // Makes an empty file when none exists; an existing file is left as it is
  // (never truncated, so a racing creator's data cannot be lost).
  virtual Future<void> createFile(const std::string& path) = 0;
  virtual Future<void> deleteFile(const std::string& path) = 0;
  // Moves `from` to `to`, replacing `to` if it exists.
  virtual Future<void> rename(const std::string& from, const std::string& to) = 0;
  // The whole content of the file, read through a handle of its own.
  virtual Future<ByteBuffer> readFile(const std::string& path) = 0;
  virtual Future<std::unique_ptr<RandomAccessFile>> open(const std::string& path, OpenMode mode) = 0;
  // Forces a directory's entries (after a create, rename or delete) to
  // stable storage; does nothing where the platform has no such thing.
  virtual Future<void> syncDirectory(const std::string& path) = 0;
  // Whether `path` still names the file that `file` has open (same device
  // and inode, or same volume and file index). False when nothing is at
  // `path` any more. `file` must come from this file system.
  virtual Future<bool> isSameFile(RandomAccessFile& file, const std::string& path) = 0;
};

// '/' on POSIX, '\\' on Windows.
char pathSeparator();

// The operating system's file system, completing its operations on `loop`,
// which must outlive it and every handle it opens.
std::shared_ptr<FileSystem> makePlatformFileSystem(EventLoop& loop);

}  // namespace tesk
