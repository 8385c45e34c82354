#pragma once

// A FileSystem held entirely in memory, for tests and fuzzing: fast, with no
// trace on disk, and with the POSIX meaning of every operation (a deleted or
// replaced file lives on for the handles open on it; a lock is held per
// handle). Operations complete on the event loop like the real ones: each
// runs as one task, in call order.
//
// Paths are compared after turning every '\' into '/' and collapsing runs of
// separators, so the same file is reached with either separator. A file can
// only be made in a directory that exists.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tesk/platform/file_system.h"

namespace tesk {

class MemoryFileSystem final : public FileSystem {
 public:
  // Operations complete on `loop`, which must outlive the file system and
  // every handle it opened.
  explicit MemoryFileSystem(EventLoop& loop);
  ~MemoryFileSystem() override;

  // Direct, synchronous access for setting up and checking. setFile makes
  // the file's directory (and its parents) when missing and replaces any
  // file at the path.
  void setFile(const std::string& path, std::span<const std::uint8_t> bytes);
  std::optional<std::vector<std::uint8_t>> file(const std::string& path) const;
  // Every file, in path order, in the normalised form.
  std::vector<std::string> files() const;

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

  struct Node;
  struct Tree;

 private:
  EventLoop& loop_;
  std::shared_ptr<Tree> tree_;
};

}  // namespace tesk
