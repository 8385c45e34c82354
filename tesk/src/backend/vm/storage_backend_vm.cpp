#include "backend/vm/storage_backend_vm.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "backend/vm/damaged_tail.h"
#include "binary/binary_writer_impl.h"
#include "box/keystore.h"
#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"
#include "tesk/tesk_error.h"
#include "util/console.h"

namespace tesk {

namespace {

constexpr std::string_view kBoxSuffix = ".tesk";
constexpr std::string_view kCompactionSuffix = ".teskc";

std::string parentDirectory(const std::string& path) {
  auto cut = path.find_last_of(std::string("/") + pathSeparator());
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// Closes a handle, if there is one, when a failure is already on its way.
Future<void> closeQuietly(std::unique_ptr<RandomAccessFile> file) {
  if (!file) co_return;
  try {
    co_await file->close();
  } catch (...) {}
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
  recoveryOffset_ = co_await frameIo_.framesFromFile(*fileSystem_, boxFile_, keystore, registry);
  if (recoveryOffset_ == -1) co_return;

  printConsoleLine("Recovering corrupted box.");
  // What the cut takes away, read back from the file: the load kept none of
  // it. The append offset is still the file's length.
  ByteBuffer cutBytes(static_cast<std::size_t>(appendOffset_ - recoveryOffset_));
  co_await readRaf_->setPosition(recoveryOffset_);
  for (std::size_t filled = 0; filled < cutBytes.size();) {
    const std::size_t read = co_await readRaf_->readInto(cutBytes.data() + filled, cutBytes.size() - filled);
    // Only if the file shrank under the lock.
    if (read == 0) throw std::out_of_range(kNotEnoughBytes);
    filled += read;
  }
  // Unless the cut takes away only a torn tail, what it takes away is data,
  // so it is kept before the cut.
  if (keepsCutBytes(cutBytes.span(), static_cast<std::size_t>(recoveryOffset_))) {
    std::string sideFile = co_await _keepDamagedBytes(cutBytes.span());
    printConsoleLine("Kept the damaged part of the box in " + sideFile + ".");
  }
  cutBytes = ByteBuffer();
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
  std::unique_ptr<RandomAccessFile> file = co_await fileSystem_->open(path, OpenMode::ReadWriteTruncate);
  std::exception_ptr failure;
  try {
    co_await file->write(bytes);
    // On stable storage before the box file is cut.
    co_await file->sync();
    co_await file->close();
    co_await fileSystem_->syncDirectory(parentDirectory(boxFile_));
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    // A partial copy would pass for the whole; the box file keeps the
    // bytes, since it is not cut. The first failure is the one reported.
    try {
      co_await file->close();
      co_await fileSystem_->deleteFile(path);
    } catch (...) {}
    std::rethrow_exception(failure);
  }
  co_return path;
}

void StorageBackendVm::appendFrames(FrameBatch frames, Completer<void> done,
                                    std::shared_ptr<AppendObserver> observer) {
  // Appends that queue up behind one another while nothing else is queued
  // between them share one task: when it starts it writes them all, in
  // order, together where it can. An append requested once that task runs
  // waits for the next one.
  //
  // All or nothing: the append is queued before its group is opened, and
  // taken back when the group cannot be, so that a failure here leaves no
  // append without a task nor a group without its append.
  appends_.emplace_back(std::move(frames), std::move(done), std::move(observer));
  if (appendGroupOpen_) {
    ++appendGroups_.back();
    return;
  }
  try {
    appendGroups_.push_back(1);
    try {
      ioSync_.syncWrite<void>([self = shared_from_this()]() { return self->_writeGroup(); });
    } catch (...) {
      appendGroups_.pop_back();
      throw;
    }
  } catch (...) {
    appends_.pop_back();
    throw;
  }
  appendGroupOpen_ = true;
}

BinaryWriterImpl& StorageBackendVm::_appendWriter() {
  if (!appendWriter_) {
    appendWriter_ = std::make_unique<BinaryWriterImpl>(*registry_, kWriteBufferSize);
  } else {
    appendWriter_->clear();
  }
  return *appendWriter_;
}

std::size_t StorageBackendVm::_encodeAppends(std::size_t count) {
  // Every frame is encoded before anything is written. Appends run one task
  // at a time, so they share one encoding buffer. An append that cannot be
  // encoded leaves nothing in it and fails alone.
  BinaryWriterImpl& writer = _appendWriter();
  std::size_t taken = 0;
  while (taken < count && (taken == 0 || writer.position() < kCoalescedWriteBound)) {
    Append& append = appends_[taken++];
    append.start = writer.position();
    try {
      for (const KeyedFrame& frame : append.frames) frame->length = writer.writeFrame(frame);
    } catch (...) {
      append.encodingError = std::current_exception();
      writer.rewind(append.start);
    }
    append.end = writer.position();
  }
  return taken;
}

void StorageBackendVm::_settleAppends(std::size_t count, const std::exception_ptr& failure,
                                      bool failEvery) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    Append append = std::move(appends_.front());
    appends_.pop_front();
    std::exception_ptr error = append.encodingError;
    if (!error && failure && (failEvery || append.end > append.start)) error = failure;
    if (!error) {
      for (const KeyedFrame& frame : append.frames) {
        frame->offset = appendOffset_;
        appendOffset_ += frame->length;
      }
    }
    if (append.observer) {
      append.observer->appendSettled(error, std::move(append.done));
      continue;
    }
    try {
      if (error) {
        append.done.completeError(error);
      } else {
        append.done.complete();
      }
    } catch (...) {
      // The result is settled; only its waiters could not be told (no
      // memory). The other appends are settled all the same.
    }
  }
}

Future<void> StorageBackendVm::_writeGroup() {
  auto self = shared_from_this();
  std::size_t count = appendGroups_.front();
  appendGroups_.pop_front();
  // An append requested from now on waits for the next task.
  if (appendGroups_.empty()) appendGroupOpen_ = false;
  std::exception_ptr unexpected;
  try {
    while (count > 0) {
      const std::size_t run = _encodeAppends(count);
      const std::size_t start = appends_[0].start;
      const std::size_t end = appends_[run - 1].end;
      std::exception_ptr failure;
      if (end > start) {
        // One write call for the whole run. A failure of the bare write is
        // cut back here; the slow path cuts back by itself.
        const bool plain = writeRaf_ && !failedTail_;
        try {
          std::span<const std::uint8_t> bytes = appendWriter_->toBytes().subspan(start, end - start);
          Future<void> writing = plain ? writeRaf_->write(bytes) : _appendBytes(bytes);
          // Resumed by the end of the write itself: the appends settle in
          // the turn their bytes reached the file.
          co_await writing.direct();
        } catch (...) { failure = std::current_exception(); }
        if (failure && plain) co_await _cutFailedWrite();
      }
      std::size_t withBytes = 0;
      for (std::size_t i = 0; i < run; ++i) withBytes += appends_[i].end > appends_[i].start ? 1 : 0;
      if (failure && withBytes > 1) {
        // The combined write failed and the file is cut back. Each append is
        // written again on its own, so that each caller sees what its append
        // alone would have met.
        for (std::size_t i = 0; i < run; ++i) {
          const Append& append = appends_[0];
          std::exception_ptr own;
          if (!append.encodingError && append.end > append.start) {
            try {
              co_await _appendBytes(
                  appendWriter_->toBytes().subspan(append.start, append.end - append.start));
            } catch (...) { own = std::current_exception(); }
          }
          _settleAppends(1, own);
          --count;
        }
      } else {
        _settleAppends(run, failure);
        count -= run;
      }
      if (appendWriter_->capacity() > kMaxKeptWriteBufferSize) appendWriter_.reset();
    }
  } catch (...) {
    // Not a failure of a write (those go to their appends): whatever of the
    // group has no result yet gets this error.
    unexpected = std::current_exception();
  }
  if (unexpected) {
    // Whatever of the group was not written fails, also an append without
    // bytes; what a write may have left beyond the append offset is cut
    // before the next append.
    failedTail_ = true;
    _settleAppends(count, unexpected, true);
  }
}

Future<void> StorageBackendVm::_appendBytes(std::span<const std::uint8_t> bytes) {
  co_await _ensureDataHandles();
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
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    co_await _cutFailedWrite();
    std::rethrow_exception(failure);
  }
}

Future<void> StorageBackendVm::_ensureDataHandles() {
  if (readRaf_ && writeRaf_) co_return;
  auto self = shared_from_this();
  // A failed compaction could not open the box file again; the box goes on
  // with new handles on whichever file is the box now. The append offset
  // and the frames' offsets already describe that file.
  co_await _closeDataHandles();
  std::unique_ptr<RandomAccessFile> read = co_await fileSystem_->open(boxFile_, OpenMode::Read);
  std::unique_ptr<RandomAccessFile> write;
  std::exception_ptr failure;
  try {
    write = co_await fileSystem_->open(boxFile_, OpenMode::Append);
    const std::int64_t length = co_await write->length();
    if (length != appendOffset_) {
      co_await write->setPosition(appendOffset_);
      // Bytes of a failed append beyond the good data are cut first.
      failedTail_ = length > appendOffset_;
    }
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    co_await closeQuietly(std::move(read));
    co_await closeQuietly(std::move(write));
    std::rethrow_exception(failure);
  }
  readRaf_ = std::move(read);
  writeRaf_ = std::move(write);
}

Future<void> StorageBackendVm::_closeDataHandles() {
  // Both handles are closed, and are gone, even when closing one fails (a
  // close releases the handle whatever it reports); the first failure is
  // passed on.
  auto self = shared_from_this();
  std::exception_ptr failure;
  for (std::unique_ptr<RandomAccessFile>* handle : {&readRaf_, &writeRaf_}) {
    if (!*handle) continue;
    std::unique_ptr<RandomAccessFile> closing = std::move(*handle);
    try {
      co_await closing->close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

Future<void> StorageBackendVm::_cutFailedWrite() {
  // Whole frames of the failed write may have reached the file. They are
  // cut off at once: left there, they would be read as written when the box
  // is opened again, also behind a shorter write over their start. When the
  // cut fails too, the next append makes it first.
  failedTail_ = true;
  try {
    co_await writeRaf_->setPosition(appendOffset_);
    co_await writeRaf_->truncate(appendOffset_);
    failedTail_ = false;
  } catch (...) {}
}

Future<void> StorageBackendVm::compact(LiveFrames frames) {
  // A compaction requested while one is pending settles with that one.
  if (compactionPending_) return pendingCompaction_;
  Future<void> compaction = ioSync_.syncReadWrite<void>(
      [self = shared_from_this(), frames = std::move(frames)]() { return self->_compactOnce(frames); });
  // Appends requested from now on are written after the compaction.
  appendGroupOpen_ = false;
  compactionPending_ = true;
  pendingCompaction_ = compaction;
  return compaction;
}

Future<void> StorageBackendVm::_compactOnce(LiveFrames frames) {
  auto self = shared_from_this();
  // Whatever the outcome, the next request compacts again.
  std::exception_ptr failure;
  try {
    co_await _compact(std::move(frames));
  } catch (...) { failure = std::current_exception(); }
  compactionPending_ = false;
  pendingCompaction_ = Future<void>();
  if (failure) std::rethrow_exception(failure);
}

Future<void> StorageBackendVm::_copyLiveFrames(const std::vector<PlacedFrame>& placed,
                                               RandomAccessFile& target) {
  co_await readRaf_->setPosition(0);
  BufferedFileReader reader(*readRaf_, kCompactionBufferSize);
  BufferedFileWriter writer(target, kCompactionBufferSize);
  for (const PlacedFrame& frame : placed) {
    if (reader.offset() != frame.offset) {
      std::int64_t gap = frame.offset - reader.offset();
      if (gap < 0) throw TeskError("Could not compact box: Unexpected EOF.");
      if (reader.remaining() < gap && co_await reader.loadBytes(gap) < gap) {
        throw TeskError("Could not compact box: Unexpected EOF.");
      }
      reader.skipBytes(gap);
    }
    if (reader.remaining() < frame.length && co_await reader.loadBytes(frame.length) < frame.length) {
      throw TeskError("Could not compact box: Unexpected EOF.");
    }
    // Almost every frame only joins the pending bytes: awaiting a result
    // that is already there would cost a turn of the loop per frame.
    if (writer.append(reader.viewBytes(frame.length))) co_await writer.flush();
  }
  co_await writer.flush();
}

Future<void> StorageBackendVm::_compact(LiveFrames frames) {
  // The frames as they are when the task starts, in file order. Frames
  // without an offset belong to appends queued behind this task. No task
  // that could move or resize a frame runs before this one ends, so their
  // places are read once; sorting those small records, not the frames,
  // keeps the sort from visiting every frame again and again. Two frames
  // never share an offset, so the order is the file's.
  std::vector<FramePtr> live = frames();
  std::vector<PlacedFrame> placed;
  placed.reserve(live.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    const Frame& frame = *live[i];
    if (frame.offset != -1) placed.push_back(PlacedFrame{frame.offset, frame.length, i});
  }
  std::sort(placed.begin(), placed.end(),
            [](const PlacedFrame& a, const PlacedFrame& b) { return a.offset < b.offset; });

  const std::string compactionFile = compactionFilePath();
  co_await _ensureDataHandles();
  std::exception_ptr failure;
  std::unique_ptr<RandomAccessFile> target;
  try {
    target = co_await fileSystem_->open(compactionFile, OpenMode::ReadWriteTruncate);
    co_await _copyLiveFrames(placed, *target);
    // The new file must be on stable storage before it replaces the old one,
    // or a power loss right after the rename could leave an empty box.
    co_await target->sync();
    std::unique_ptr<RandomAccessFile> closing = std::move(target);
    co_await closing->close();
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    // The box file and its handles are untouched: the box goes on with
    // them, and the partial copy goes.
    co_await closeQuietly(std::move(target));
    co_await _deleteQuietly(compactionFile);
    std::rethrow_exception(failure);
  }

  bool renamed = false;
  try {
    co_await _closeDataHandles();
    co_await fileSystem_->rename(compactionFile, boxFile_);
    renamed = true;
    co_await fileSystem_->syncDirectory(parentDirectory(boxFile_));
  } catch (...) { failure = std::current_exception(); }
  if (renamed) {
    // From here on the compacted file is the box, whatever fails after: the
    // frames' offsets and the append offset describe it, and nothing of a
    // failed append is left in it.
    std::int64_t offset = 0;
    for (const PlacedFrame& frame : placed) {
      live[frame.index]->offset = offset;
      offset += frame.length;
    }
    appendOffset_ = offset;
    failedTail_ = false;
  }
  // Handles on whichever file is the box now. When they cannot be had, the
  // next append or compaction tries again.
  try {
    co_await _ensureDataHandles();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  // A compaction file that did not replace the box goes. It stays while the
  // box file cannot be opened: it may then be all that is left of the box,
  // and the next opening restores it.
  if (!renamed && readRaf_) co_await _deleteQuietly(compactionFile);
  if (failure) std::rethrow_exception(failure);
}

Future<void> StorageBackendVm::_deleteQuietly(std::string path) {
  auto self = shared_from_this();
  try {
    co_await fileSystem_->deleteFile(path);
  } catch (...) {
    // A stale compaction file is deleted when the box is opened next.
  }
}

Future<void> StorageBackendVm::close() {
  appendGroupOpen_ = false;
  return ioSync_.syncReadWrite<void>([self = shared_from_this()]() { return self->_closeInternal(); });
}

Future<void> StorageBackendVm::_closeInternal() {
  if (failedTail_ && writeRaf_) {
    // A last try to cut what a failed append left; the box is closing
    // either way.
    try {
      co_await writeRaf_->truncate(appendOffset_);
      failedTail_ = false;
    } catch (...) {}
  }
  // Every handle is released and the lock given up even when closing one
  // of them fails; the first failure is reported.
  std::exception_ptr failure;
  try {
    co_await _closeDataHandles();
  } catch (...) { failure = std::current_exception(); }
  if (lockRaf_) {
    // The lock file goes while the lock is still held: deleted after the
    // release, it could take away the file another opener has just locked.
    try {
      co_await fileSystem_->deleteFile(lockFile_);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    std::unique_ptr<RandomAccessFile> lock = std::move(lockRaf_);
    try {
      co_await lock->close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tesk
