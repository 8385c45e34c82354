#include "backend/vm/storage_backend_vm.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "backend/vm/damaged_tail.h"
#include "binary/binary_writer_impl.h"
#include "box/keystore.h"
#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"
#include "tesk_error.h"
#include "util/console.h"

namespace tesk {

namespace {

constexpr std::string_view kBoxSuffix = ".tesk";
constexpr std::string_view kCompactionSuffix = ".teskc";

std::string parentDirectory(const std::string& path) {
  auto cut = path.find_last_of(std::string("/") + pathSeparator());
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

}  // namespace

StorageBackendVm::StorageBackendVm(std::shared_ptr<FileSystem> fileSystem, std::string boxFile,
                                   std::string lockFile, std::unique_ptr<RandomAccessFile> lock)
    : fileSystem_(std::move(fileSystem)),
      boxFile_(std::move(boxFile)),
      lockFile_(std::move(lockFile)),
      lockRaf_(std::move(lock)) {}

StorageBackendVm::~StorageBackendVm() = default;

std::string StorageBackendVm::compactionFilePath() const {
  return boxFile_.substr(0, boxFile_.size() - kBoxSuffix.size()) + std::string(kCompactionSuffix);
}

Future<void> StorageBackendVm::open() {
  auto self = shared_from_this();
  readRaf_ = co_await fileSystem_->open(boxFile_, OpenMode::Read);
  writeRaf_ = co_await fileSystem_->open(boxFile_, OpenMode::Append);
  appendOffset_ = co_await writeRaf_->length();
}

Future<void> StorageBackendVm::initialize(const TypeRegistry& registry, Keystore& keystore) {
  auto self = shared_from_this();
  if (registry_ != nullptr) throw TeskError("The storage backend has already been initialized.");
  registry_ = &registry;
  const ByteBuffer bytes = co_await frameIo_.readFile(*fileSystem_, boxFile_);
  recoveryOffset_ = frameIo_.loadFrames(bytes.span(), keystore, registry);
  if (recoveryOffset_ == -1) co_return;

  printConsoleLine("Recovering corrupted box.");
  const auto cutAt = static_cast<std::size_t>(recoveryOffset_);
  // Intact frames after the bad one mean damage in the middle of the file,
  // and a cut at 0 would leave nothing of it: what the cut takes away is
  // data, so it is kept before the cut.
  if (keepsCutBytes(bytes.span(), cutAt)) {
    std::string sideFile = co_await _keepDamagedBytes(bytes.span().subspan(cutAt));
    printConsoleLine("Kept the damaged part of the box in " + sideFile + ".");
  }
  co_await writeRaf_->truncate(recoveryOffset_);
  // The cut is forced before new frames go where the cut-off ones were: a
  // power loss that undid only the cut could otherwise leave old frames
  // right behind new ones, where they would be read as newer.
  co_await writeRaf_->sync();
  co_await writeRaf_->setPosition(recoveryOffset_);
  appendOffset_ = recoveryOffset_;
}

Future<std::string> StorageBackendVm::_keepDamagedBytes(std::span<const std::uint8_t> bytes) {
  auto self = shared_from_this();
  // An existing side file is never replaced. No other process looks for a
  // name here: the box is locked.
  constexpr int kMaxAttempts = 1000;
  const auto now = std::chrono::system_clock::now();
  std::string path;
  for (int attempt = 1;; ++attempt) {
    if (attempt > kMaxAttempts) {
      throw TeskError("Could not find a free name for the damaged part of the box.");
    }
    path = damagedSideFilePath(boxFile_, now, attempt);
    if (!co_await fileSystem_->fileExists(path)) break;
  }
  std::unique_ptr<RandomAccessFile> file =
      co_await fileSystem_->open(path, OpenMode::ReadWriteTruncate);
  std::exception_ptr failure;
  try {
    co_await file->write(bytes);
    // On stable storage before the box file is cut.
    co_await file->sync();
    co_await file->close();
    co_await fileSystem_->syncDirectory(parentDirectory(boxFile_));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A partial copy would pass for the whole; the box file keeps the
    // bytes, since it is not cut. The first failure is the one reported.
    try {
      co_await file->close();
      co_await fileSystem_->deleteFile(path);
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }
  co_return path;
}

Future<void> StorageBackendVm::writeFrames(std::vector<FramePtr> frames) {
  // The task, and with it the batch, lives until the append has settled.
  return ioSync_.syncWrite<void>([self = shared_from_this(), frames = std::move(frames)]() {
    return self->_writeFrames(frames);
  });
}

Future<void> StorageBackendVm::_writeFrames(const std::vector<FramePtr>& frames) {
  // Every frame is encoded before anything is written. Appends run one at a
  // time, so they share one encoding buffer; one that a large batch grew is
  // not kept.
  if (!appendWriter_) {
    appendWriter_ = std::make_unique<BinaryWriterImpl>(*registry_, kWriteBufferSize);
  } else {
    appendWriter_->clear();
  }
  BinaryWriterImpl& writer = *appendWriter_;
  for (const FramePtr& frame : frames) frame->length = writer.writeFrame(*frame);
  std::span<const std::uint8_t> bytes = writer.toBytes();
  if (bytes.empty()) co_return;
  // A compaction that failed after closing the data handles leaves none.
  if (!writeRaf_) throw TeskError("The box file is closed after a failed compaction.");
  // What an earlier failed append left behind goes first: nothing may be
  // written in front of it.
  if (failedTail_) {
    co_await writeRaf_->setPosition(appendOffset_);
    co_await writeRaf_->truncate(appendOffset_);
    failedTail_ = false;
  }

  std::exception_ptr failure;
  try {
    co_await writeRaf_->write(bytes);
  } catch (...) {
    failure = std::current_exception();
  }
  if (appendWriter_->capacity() > kMaxKeptWriteBufferSize) appendWriter_.reset();
  if (failure) {
    // Whole frames of the failed batch may have reached the file. They are
    // cut off at once: left there, they would be read as written when the
    // box is opened again, also behind a shorter batch written over their
    // start. When the cut fails too, the next append makes it first.
    failedTail_ = true;
    try {
      co_await writeRaf_->setPosition(appendOffset_);
      co_await writeRaf_->truncate(appendOffset_);
      failedTail_ = false;
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }
  for (const FramePtr& frame : frames) {
    frame->offset = appendOffset_;
    appendOffset_ += frame->length;
  }
}

Future<void> StorageBackendVm::compact(LiveFrames frames) {
  if (compactionPending_) return Future<void>::ready();
  compactionPending_ = true;
  return ioSync_.syncReadWrite<void>([self = shared_from_this(), frames = std::move(frames)]() {
    return self->_compact(frames);
  });
}

Future<void> StorageBackendVm::_copyLiveFrames(const std::vector<FramePtr>& sorted,
                                               RandomAccessFile& target) {
  co_await readRaf_->setPosition(0);
  BufferedFileReader reader(*readRaf_, kCompactionBufferSize);
  BufferedFileWriter writer(target, kCompactionBufferSize);
  for (const FramePtr& frame : sorted) {
    if (frame->offset == -1) continue;
    if (reader.offset() != frame->offset) {
      std::int64_t gap = frame->offset - reader.offset();
      if (gap < 0) throw TeskError("Could not compact box: Unexpected EOF.");
      if (reader.remaining() < gap && co_await reader.loadBytes(gap) < gap) {
        throw TeskError("Could not compact box: Unexpected EOF.");
      }
      reader.skipBytes(gap);
    }
    if (reader.remaining() < frame->length && co_await reader.loadBytes(frame->length) < frame->length) {
      throw TeskError("Could not compact box: Unexpected EOF.");
    }
    co_await writer.write(reader.viewBytes(frame->length));
  }
  co_await writer.flush();
}

Future<void> StorageBackendVm::_compact(LiveFrames frames) {
  // The frames as they are when the task starts, in file order. Frames
  // without an offset belong to appends queued behind this task.
  std::vector<FramePtr> sorted = frames();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FramePtr& a, const FramePtr& b) { return a->offset < b->offset; });

  const std::string compactionFile = compactionFilePath();
  std::unique_ptr<RandomAccessFile> target =
      co_await fileSystem_->open(compactionFile, OpenMode::ReadWriteTruncate);

  std::exception_ptr failure;
  try {
    co_await _copyLiveFrames(sorted, *target);
    // The new file must be on stable storage before it replaces the old one,
    // or a power loss right after the rename could leave an empty box.
    co_await target->sync();
  } catch (...) {
    failure = std::current_exception();
  }
  co_await target->close();
  if (failure) std::rethrow_exception(failure);

  co_await readRaf_->close();
  readRaf_.reset();
  co_await writeRaf_->close();
  writeRaf_.reset();
  co_await fileSystem_->rename(compactionFile, boxFile_);
  co_await fileSystem_->syncDirectory(parentDirectory(boxFile_));
  co_await open();
  failedTail_ = false;

  std::int64_t offset = 0;
  for (const FramePtr& frame : sorted) {
    if (frame->offset == -1) continue;
    frame->offset = offset;
    offset += frame->length;
  }
  compactionPending_ = false;
}

Future<void> StorageBackendVm::close() {
  return ioSync_.syncReadWrite<void>([self = shared_from_this()]() { return self->_closeInternal(); });
}

Future<void> StorageBackendVm::_closeInternal() {
  if (failedTail_ && writeRaf_) {
    // A last try to cut what a failed append left; the box is closing
    // either way.
    try {
      co_await writeRaf_->truncate(appendOffset_);
      failedTail_ = false;
    } catch (...) {
    }
  }
  if (readRaf_) {
    co_await readRaf_->close();
    readRaf_.reset();
  }
  if (writeRaf_) {
    co_await writeRaf_->close();
    writeRaf_.reset();
  }
  if (lockRaf_) {
    // The lock file goes while the lock is still held: deleted after the
    // release, it could take away the file another opener has just locked.
    co_await fileSystem_->deleteFile(lockFile_);
    co_await lockRaf_->close();
    lockRaf_.reset();
  }
}

}  // namespace tesk
