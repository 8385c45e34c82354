#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/storage_backend.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"
#include "tesk/tesk_error.h"

namespace tesk {

class BackendManagerInterface {
 public:
  virtual ~BackendManagerInterface() = default;
  // A file backend on the box `name` in directory `path`, its handles open,
  // the box locked, nothing read yet.
  virtual Future<std::shared_ptr<StorageBackend>> open(std::string name, std::optional<std::string> path) = 0;
};

// Turns a box name and a directory into a ready file backend: names the
// box's three files, makes the directory, locks the box and settles which
// file is the box file.
class BackendManager : public BackendManagerInterface, public std::enable_shared_from_this<BackendManager> {
 public:
  // A manager on the given file system (the platform's own when null).
  static std::shared_ptr<BackendManager> select(std::shared_ptr<FileSystem> fileSystem = nullptr);

  explicit BackendManager(std::shared_ptr<FileSystem> fileSystem);

  Future<std::shared_ptr<StorageBackend>> open(std::string name, std::optional<std::string> path) override;
  // The box file of `name` in the already trimmed directory `path`: the
  // existing one (a stale compaction file is deleted), else the restored
  // compaction file, else a new empty file.
  Future<std::string> findTeskFileAndCleanUp(std::string name, std::string path);

  char separator() const { return separator_; }

 private:
  Future<std::unique_ptr<RandomAccessFile>> _lock(std::string name, std::string lockFile);

  std::shared_ptr<FileSystem> fileSystem_;
  char separator_;
};

}  // namespace tesk
