#include "platform/fault_injecting_file_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tesk {

using Operation = FaultInjectingFileSystem::Operation;

class FaultInjectingFileSystem::Control {
 public:
  struct Fault {
    std::error_code error;
    // For a short or disk-full write: how many leading bytes still reach the
    // file before the error.
    std::size_t keepBytes = 0;
  };

  struct Rule {
    Operation operation;
    std::string pathSuffix;
    std::int64_t skip;   // matching calls still to let through first
    std::int64_t times;  // failures still to inject; negative: unlimited
    std::error_code error;
    std::optional<std::size_t> keepBytes;  // set for short writes
  };

  // Counts a call and tells whether it fails. `secondPath` is the other
  // path of a rename.
  std::optional<Fault> decide(Operation operation, const std::string& path,
                              const std::string& secondPath = std::string()) {
    ++calls[static_cast<std::size_t>(operation)];
    std::optional<Fault> fault;
    for (Rule& rule : rules) {
      if (rule.operation != operation) continue;
      if (!endsWith(path, rule.pathSuffix) &&
          (secondPath.empty() || !endsWith(secondPath, rule.pathSuffix))) {
        continue;
      }
      if (rule.skip > 0) {
        --rule.skip;
        continue;
      }
      // A rule that has its turn while another one fires keeps it.
      if (rule.times == 0 || fault) continue;
      if (rule.times > 0) --rule.times;
      fault = Fault{rule.error, rule.keepBytes.value_or(0)};
    }
    return fault;
  }

  // Like decide, for a write of `size` bytes; applies the disk space and
  // counts the bytes that are handed on.
  std::optional<Fault> decideWrite(const std::string& path, std::size_t size) {
    std::optional<Fault> fault = decide(Operation::Write, path);
    std::size_t keep = fault ? std::min(fault->keepBytes, size) : size;
    if (diskSpace) {
      auto fits = static_cast<std::size_t>(std::max<std::int64_t>(*diskSpace, 0));
      if (keep > fits) {
        keep = fits;
        if (!fault) fault = Fault{diskFullError(), 0};
      }
      *diskSpace -= static_cast<std::int64_t>(keep);
    }
    if (fault) fault->keepBytes = keep;
    bytesWritten += static_cast<std::int64_t>(keep);
    return fault;
  }

  std::vector<Rule> rules;
  std::array<std::int64_t, kOperationCount> calls{};
  std::int64_t bytesWritten = 0;
  std::optional<std::int64_t> diskSpace;

 private:
  static bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
};

namespace {

using Control = FaultInjectingFileSystem::Control;

std::exception_ptr injected(const Control::Fault& fault, const char* operation,
                            const std::string& path) {
  return std::make_exception_ptr(std::system_error(
      fault.error, std::string("injected fault: ") + operation + " \"" + path + "\""));
}

template <typename T>
Future<T> failed(const Control::Fault& fault, const char* operation, const std::string& path) {
  return Future<T>::failed(injected(fault, operation, path));
}

class FaultInjectingFile final : public RandomAccessFile {
 public:
  FaultInjectingFile(std::shared_ptr<RandomAccessFile> inner, std::shared_ptr<Control> control)
      : inner_(std::move(inner)), control_(std::move(control)) {}

  const std::string& path() const override { return inner_->path(); }

  Future<std::int64_t> length() override {
    if (auto fault = control_->decide(Operation::Length, path())) {
      return failed<std::int64_t>(*fault, "length", path());
    }
    return inner_->length();
  }

  Future<std::int64_t> position() override {
    if (auto fault = control_->decide(Operation::Position, path())) {
      return failed<std::int64_t>(*fault, "position", path());
    }
    return inner_->position();
  }

  Future<void> setPosition(std::int64_t position) override {
    if (auto fault = control_->decide(Operation::SetPosition, path())) {
      return failed<void>(*fault, "seek", path());
    }
    return inner_->setPosition(position);
  }

  Future<void> truncate(std::int64_t length) override {
    if (auto fault = control_->decide(Operation::Truncate, path())) {
      return failed<void>(*fault, "truncate", path());
    }
    return inner_->truncate(length);
  }

  Future<std::size_t> readInto(std::uint8_t* buffer, std::size_t length) override {
    if (auto fault = control_->decide(Operation::Read, path())) {
      return failed<std::size_t>(*fault, "read", path());
    }
    return inner_->readInto(buffer, length);
  }

  Future<void> write(std::span<const std::uint8_t> bytes) override {
    std::optional<Control::Fault> fault = control_->decideWrite(path(), bytes.size());
    if (!fault) return inner_->write(bytes);
    if (fault->keepBytes == 0) return failed<void>(*fault, "write", path());
    return _writeThenFail(inner_, bytes.first(fault->keepBytes), injected(*fault, "write", path()));
  }

  Future<void> sync() override {
    if (auto fault = control_->decide(Operation::Sync, path())) {
      return failed<void>(*fault, "sync", path());
    }
    return inner_->sync();
  }

  Future<void> lock() override {
    if (auto fault = control_->decide(Operation::Lock, path())) {
      return failed<void>(*fault, "lock", path());
    }
    return inner_->lock();
  }

  Future<void> close() override {
    std::optional<Control::Fault> fault = control_->decide(Operation::Close, path());
    if (!fault) return inner_->close();
    return _closeThenFail(inner_, injected(*fault, "close", path()));
  }

  RandomAccessFile& inner() { return *inner_; }

 private:
  // The handle is held by the coroutine, so the operation finishes even if
  // this object is dropped first.
  static Future<void> _writeThenFail(std::shared_ptr<RandomAccessFile> inner,
                                     std::span<const std::uint8_t> bytes, std::exception_ptr error) {
    co_await inner->write(bytes);
    std::rethrow_exception(error);
  }

  static Future<void> _closeThenFail(std::shared_ptr<RandomAccessFile> inner,
                                     std::exception_ptr error) {
    co_await inner->close();
    std::rethrow_exception(error);
  }

  std::shared_ptr<RandomAccessFile> inner_;
  std::shared_ptr<Control> control_;
};

Future<std::unique_ptr<RandomAccessFile>> wrapOpened(Future<std::unique_ptr<RandomAccessFile>> opening,
                                                     std::shared_ptr<Control> control) {
  std::unique_ptr<RandomAccessFile> file = co_await opening;
  co_return std::make_unique<FaultInjectingFile>(std::shared_ptr<RandomAccessFile>(std::move(file)),
                                                 std::move(control));
}

}  // namespace

std::error_code FaultInjectingFileSystem::ioError() {
  return std::error_code(EIO, std::generic_category());
}

std::error_code FaultInjectingFileSystem::diskFullError() {
  return std::error_code(ENOSPC, std::generic_category());
}

FaultInjectingFileSystem::FaultInjectingFileSystem(std::shared_ptr<FileSystem> inner)
    : inner_(std::move(inner)), control_(std::make_shared<Control>()) {
  if (!inner_) throw std::invalid_argument("FaultInjectingFileSystem needs a file system to wrap");
}

void FaultInjectingFileSystem::failCall(Operation operation, int nth, std::string pathSuffix,
                                        int times, std::error_code error) {
  if (nth < 1) throw std::invalid_argument("failCall: nth counts from 1");
  control_->rules.push_back(
      Control::Rule{operation, std::move(pathSuffix), nth - 1, times, error, std::nullopt});
}

void FaultInjectingFileSystem::failWrite(int nth, std::string pathSuffix) {
  failCall(Operation::Write, nth, std::move(pathSuffix));
}

void FaultInjectingFileSystem::shortWrite(int nth, std::size_t keepBytes, std::string pathSuffix) {
  if (nth < 1) throw std::invalid_argument("shortWrite: nth counts from 1");
  control_->rules.push_back(
      Control::Rule{Operation::Write, std::move(pathSuffix), nth - 1, 1, ioError(), keepBytes});
}

void FaultInjectingFileSystem::setDiskSpace(std::int64_t bytes) {
  control_->diskSpace = std::max<std::int64_t>(bytes, 0);
}

void FaultInjectingFileSystem::setUnlimitedDiskSpace() { control_->diskSpace.reset(); }

void FaultInjectingFileSystem::clearFaults() {
  control_->rules.clear();
  control_->diskSpace.reset();
}

std::int64_t FaultInjectingFileSystem::calls(Operation operation) const {
  return control_->calls[static_cast<std::size_t>(operation)];
}

std::int64_t FaultInjectingFileSystem::bytesWritten() const { return control_->bytesWritten; }

Future<bool> FaultInjectingFileSystem::directoryExists(const std::string& path) {
  if (auto fault = control_->decide(Operation::DirectoryExists, path)) {
    return failed<bool>(*fault, "stat", path);
  }
  return inner_->directoryExists(path);
}

Future<void> FaultInjectingFileSystem::createDirectories(const std::string& path) {
  if (auto fault = control_->decide(Operation::CreateDirectories, path)) {
    return failed<void>(*fault, "create directories", path);
  }
  return inner_->createDirectories(path);
}

Future<bool> FaultInjectingFileSystem::fileExists(const std::string& path) {
  if (auto fault = control_->decide(Operation::FileExists, path)) {
    return failed<bool>(*fault, "stat", path);
  }
  return inner_->fileExists(path);
}

Future<void> FaultInjectingFileSystem::createFile(const std::string& path) {
  if (auto fault = control_->decide(Operation::CreateFile, path)) {
    return failed<void>(*fault, "create", path);
  }
  return inner_->createFile(path);
}

Future<void> FaultInjectingFileSystem::deleteFile(const std::string& path) {
  if (auto fault = control_->decide(Operation::DeleteFile, path)) {
    return failed<void>(*fault, "delete", path);
  }
  return inner_->deleteFile(path);
}

Future<void> FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  if (auto fault = control_->decide(Operation::Rename, from, to)) {
    return failed<void>(*fault, "rename", from);
  }
  return inner_->rename(from, to);
}

Future<ByteBuffer> FaultInjectingFileSystem::readFile(const std::string& path) {
  if (auto fault = control_->decide(Operation::ReadFile, path)) {
    return failed<ByteBuffer>(*fault, "read", path);
  }
  return inner_->readFile(path);
}

Future<std::unique_ptr<RandomAccessFile>> FaultInjectingFileSystem::open(const std::string& path,
                                                                        OpenMode mode) {
  if (auto fault = control_->decide(Operation::Open, path)) {
    return failed<std::unique_ptr<RandomAccessFile>>(*fault, "open", path);
  }
  return wrapOpened(inner_->open(path, mode), control_);
}

Future<void> FaultInjectingFileSystem::syncDirectory(const std::string& path) {
  if (auto fault = control_->decide(Operation::SyncDirectory, path)) {
    return failed<void>(*fault, "sync directory", path);
  }
  return inner_->syncDirectory(path);
}

Future<bool> FaultInjectingFileSystem::isSameFile(RandomAccessFile& file, const std::string& path) {
  if (auto fault = control_->decide(Operation::IsSameFile, path)) {
    return failed<bool>(*fault, "stat", path);
  }
  auto* wrapped = dynamic_cast<FaultInjectingFile*>(&file);
  return inner_->isSameFile(wrapped != nullptr ? wrapped->inner() : file, path);
}

}  // namespace tesk
