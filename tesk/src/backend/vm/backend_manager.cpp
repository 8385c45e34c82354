/*
 * Opens a box in a fixed order: make the directory, take the lock file, settle which file is the
 * box, then open the backend on it. The lock passes to the backend, which holds it from then on. A
 * failure after locking gives the lock up before the error reaches the caller.
 */
#include "backend/vm/backend_manager.h"

#include <system_error>

#include "backend/vm/storage_backend_vm.h"
#include "util/console.h"

namespace tesk {

namespace {

std::string lockedMessage(const std::string& name, const std::string& lockFile) {
  return "The box \"" + name + "\" is already open in another process (lock file " + lockFile + ").";
}

}  // namespace

// Managers must be owned by a shared_ptr, because the coroutines below call shared_from_this.
// Without a file system given, an event loop must be current on the calling thread.
std::shared_ptr<BackendManager> BackendManager::select(std::shared_ptr<FileSystem> fileSystem) {
  if (!fileSystem) {
    EventLoop* loop = EventLoop::current();
    if (loop == nullptr) throw std::logic_error("no event loop is current on this thread");
    fileSystem = makePlatformFileSystem(*loop);
  }
  return std::make_shared<BackendManager>(std::move(fileSystem));
}

BackendManager::BackendManager(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem)),
      separator_(pathSeparator()) {}

Future<std::shared_ptr<StorageBackend>> BackendManager::open(std::string name,
                                                             std::optional<std::string> path) {
  // Keeps the manager alive across suspensions; the members are used after each co_await.
  auto self = shared_from_this();
  if (!path) throw TeskError("You need to initialize Tesk or provide a path to store the box.");
  std::string dir = *path;
  // One trailing separator is dropped, so with '/' both "data/" and "data" give "data/name.lock".
  if (!dir.empty() && dir.back() == separator_) dir.pop_back();
  if (!co_await fileSystem_->directoryExists(dir)) co_await fileSystem_->createDirectories(dir);

  // The lock comes first: the clean-up below must never touch a compaction
  // file that the process holding the box is still writing.
  const std::string lockFile = dir + separator_ + name + ".lock";
  std::unique_ptr<RandomAccessFile> lock = co_await _lock(name, lockFile);

  // A handler cannot co_await, so the exception is kept and the clean-up runs after the catch.
  std::exception_ptr failure;
  std::shared_ptr<StorageBackendVm> backend;
  try {
    std::string boxFile = co_await findTeskFileAndCleanUp(name, dir);
    backend = std::make_shared<StorageBackendVm>(fileSystem_, boxFile, lockFile, std::move(lock));
    co_await backend->open();
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    // Once built, the backend owns the lock and its close releases it; before that the lock is
    // still held here.
    if (backend) {
      co_await backend->close();
    } else if (lock) {
      // Deleted while still locked: after the close, another opener could hold this very file and
      // lose it to the delete.
      co_await fileSystem_->deleteFile(lockFile);
      co_await lock->close();
    }
    std::rethrow_exception(failure);
  }
  co_return backend;
}

Future<std::unique_ptr<RandomAccessFile>> BackendManager::_lock(std::string name, std::string lockFile) {
  auto self = shared_from_this();
  std::unique_ptr<RandomAccessFile> lock = co_await fileSystem_->open(lockFile, OpenMode::ReadWrite);
  bool locked = false;
  try {
    co_await lock->lock();
    locked = true;
  } catch (const std::system_error&) {
    // Held by someone else; reported below with the box's name.
  }
  // A holder that closed the box deleted the lock file while still holding
  // it: a lock on that deleted file protects nothing.
  if (locked && !co_await fileSystem_->isSameFile(*lock, lockFile)) locked = false;
  if (!locked) {
    // The lock file itself stays, since it belongs to whoever holds the box.
    co_await lock->close();
    throw BoxLockedError(lockedMessage(name, lockFile));
  }
  co_return lock;
}

Future<std::string> BackendManager::findTeskFileAndCleanUp(std::string name, std::string path) {
  auto self = shared_from_this();
  const std::string boxFile = path + separator_ + name + ".tesk";
  const std::string compactionFile = path + separator_ + name + ".teskc";
  if (co_await fileSystem_->fileExists(boxFile)) {
    // With both files present the box file wins, as the compaction file may be half written.
    if (co_await fileSystem_->fileExists(compactionFile)) {
      co_await fileSystem_->deleteFile(compactionFile);
    }
    co_return boxFile;
  }
  // With no box file, the compaction file is the remaining copy, so "name.teskc" is renamed to
  // "name.tesk" rather than deleted.
  if (co_await fileSystem_->fileExists(compactionFile)) {
    printConsoleLine("Restoring compacted file.");
    co_await fileSystem_->rename(compactionFile, boxFile);
    co_return boxFile;
  }
  co_await fileSystem_->createFile(boxFile);
  co_return boxFile;
}

}  // namespace tesk
