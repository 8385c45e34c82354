#include "box/box_base_impl.h"

#include <unordered_map>
#include <unordered_set>

#include "binary/format_limits.h"
#include "box/key_repeats.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {

namespace {

// The frames the box file holds for the live keys, for a compaction that
// starts now. A key whose newest frame still waits for its append (offset
// -1) is represented by its newest frame that is on disk, taken from the
// pending transactions: the compacted file is forced to stable storage and
// replaces the old one, so leaving the key out would lose its value if the
// waiting append then failed or never reached the disk. The waiting append
// writes the newer frame after the compaction as before.
std::vector<FramePtr> framesOnDisk(const Keystore& keystore) {
  std::vector<FramePtr> frames;
  frames.reserve(static_cast<std::size_t>(keystore.length()));
  std::unordered_set<Key, KeyHash> waiting;
  for (const auto& entry : keystore.entries()) {
    const FramePtr& frame = entry.value();
    if (frame->offset != -1) {
      frames.push_back(frame);
    } else {
      waiting.insert(entry.key());
    }
  }
  const auto& transactions = keystore.transactions();
  for (const auto& transaction : transactions) {
    for (const auto& entry : transaction.previousFrames) {
      if (!keystore.containsKey(entry.first)) waiting.insert(entry.first);
    }
  }
  for (const Key& key : waiting) {
    // Newest transaction first: the frame a transaction displaced is the
    // one written before it.
    for (auto it = transactions.rbegin(); it != transactions.rend(); ++it) {
      auto found = it->previousFrames.find(key);
      if (found == it->previousFrames.end()) continue;
      const FramePtr& before = found->second;
      if (!before) break;  // the key was absent before this transaction
      if (before->offset != -1) {
        frames.push_back(before);
        break;
      }
    }
  }
  return frames;
}

}  // namespace

BoxBaseImpl::BoxBaseImpl(TeskImpl* registry, std::string name, KeyComparator comparator,
                         CompactionStrategy compactionStrategy, std::shared_ptr<StorageBackend> backend)
    : registry_(registry),
      name_(std::move(name)),
      compactionStrategy_(compactionStrategy),
      backend_(std::move(backend)),
      keystore_(notifier_, comparator) {}

BoxBaseImpl::~BoxBaseImpl() = default;

Future<void> BoxBaseImpl::initialize() {
  auto self = shared_from_this();
  co_await backend_->initialize(*registry_, keystore_);
}

void BoxBaseImpl::checkOpen() const {
  if (!isOpen_) throw TeskError("Box has already been closed.");
}

std::int64_t BoxBaseImpl::length() const {
  checkOpen();
  return keystore_.length();
}

Value BoxBaseImpl::get(const Key& key) const {
  checkOpen();
  const Frame* frame = keystore_.find(key);
  return frame != nullptr ? frame->value() : Value();
}

bool BoxBaseImpl::containsKey(const Key& key) const {
  checkOpen();
  return keystore_.containsKey(key);
}

// A write fails only through its result: whatever goes wrong before it is
// queued (a closed box, a key the format cannot hold, no memory) reaches
// the caller as a failed future, never as an exception out of the call, and
// leaves every other write as it was.

Future<void> BoxBaseImpl::put(Key key, Value value) {
  FrameBatch frames;
  try {
    frames.push_back(KeyedFrame::make(std::move(key), std::move(value)));
  } catch (...) { return Future<void>::failed(std::current_exception()); }
  return _writeFrames(std::move(frames));
}

Future<void> BoxBaseImpl::putAll(Entries entries) {
  FrameBatch frames;
  try {
    frames.reserve(entries.size());
    if (mayRepeatKeys(entries.size(), [&](std::size_t i) -> const Key& { return entries[i].first; })) {
      // A key given twice keeps its first place and takes its last value.
      std::unordered_map<Key, std::size_t, KeyHash> positions;
      positions.reserve(entries.size());
      for (auto& [key, value] : entries) {
        auto [it, inserted] = positions.try_emplace(key, frames.size());
        if (inserted) {
          frames.push_back(KeyedFrame::make(std::move(key), std::move(value)));
        } else {
          frames[it->second].frame = Frame::make(std::move(value));
        }
      }
    } else {
      for (auto& [key, value] : entries) frames.push_back(KeyedFrame::make(std::move(key), std::move(value)));
    }
  } catch (...) { return Future<void>::failed(std::current_exception()); }
  return _writeFrames(std::move(frames));
}

Future<void> BoxBaseImpl::_writeFrames(FrameBatch frames) {
  // Not a coroutine: a write in flight holds only its result and its place
  // in the backend's queue, which matters when many are issued at once.
  try {
    checkOpen();
    // A key the file format cannot hold is refused before anything changes.
    for (const KeyedFrame& frame : frames) requireEncodableKey(frame.key);
    // The result is made before the key store changes, so that nothing can
    // fail between the transaction's beginning and its append's queuing but
    // the queuing itself.
    Completer<void> done;
    Future<void> result = done.future();
    // put() writes one key and putAll() has merged repeated ones.
    if (!keystore_.beginTransaction(frames, Keystore::BatchKeys::distinct)) {
      done.complete();
      return result;
    }
    try {
      backend_->appendFrames(std::move(frames), std::move(done), shared_from_this());
    } catch (...) {
      // The append never reached the backend: the transaction just begun,
      // the newest, is undone; the older ones still wait for their appends.
      keystore_.cancelNewestTransaction();
      result.ignoreError();
      throw;
    }
    return result;
  } catch (...) { return Future<void>::failed(std::current_exception()); }
}

void BoxBaseImpl::appendSettled(const std::exception_ptr& failure, Completer<void> done) noexcept {
  // Called as the backend settles the append, in the same turn: the
  // transaction is the oldest pending one then, since appends settle in the
  // order they began, and the write settles for its caller with no turn of
  // its own in between.
  try {
    if (failure) {
      keystore_.cancelTransaction();
      done.completeError(failure);
      return;
    }
    keystore_.commitTransaction();
    // A write that settles while a compaction is under way did not make it
    // due: its frames were written before that compaction began, which
    // copies them. It settles at once instead of waiting for it.
    if (!_compactionDue() || compactionsUnderWay_ > 0) {
      done.complete();
      return;
    }
  } catch (...) {
    if (!done.isCompleted()) done.completeError(std::current_exception());
    return;
  }
  try {
    _settleAfterCompaction(std::move(done));
  } catch (...) {
    // Without memory for it, the write fails as abandoned.
  }
}

Future<void> BoxBaseImpl::_settleAfterCompaction(Completer<void> done) {
  // The write settles once the compaction it made due has, as
  // performCompactionIfNeeded() would.
  try {
    co_await compact();
    done.complete();
  } catch (...) { done.completeError(std::current_exception()); }
}

Future<std::int64_t> BoxBaseImpl::add(Value value) {
  auto self = shared_from_this();
  std::int64_t key = keystore_.autoIncrement();
  co_await put(key, std::move(value));
  co_return key;
}

bool BoxBaseImpl::_compactionDue() const {
  return compactionStrategy_(keystore_.length(), keystore_.deletedEntries());
}

Future<void> BoxBaseImpl::performCompactionIfNeeded() {
  if (_compactionDue()) return compact();
  return Future<void>::ready();
}

Future<void> BoxBaseImpl::compact() {
  auto self = shared_from_this();
  checkOpen();
  if (!backend_->canCompact()) co_return;
  if (keystore_.deletedEntries() == 0) co_return;
  LiveFrames liveFrames = [self]() { return framesOnDisk(self->keystore_); };
  ++compactionsUnderWay_;
  std::exception_ptr failure;
  try {
    co_await backend_->compact(std::move(liveFrames));
  } catch (...) { failure = std::current_exception(); }
  --compactionsUnderWay_;
  // A failed compaction leaves the dead frames counted: the next one runs.
  if (failure) std::rethrow_exception(failure);
  keystore_.resetDeletedEntries();
}

Future<void> BoxBaseImpl::close() {
  auto self = shared_from_this();
  if (!isOpen_) co_return;
  isOpen_ = false;
  co_await keystore_.close();
  if (registry_ != nullptr) registry_->unregisterBox(name_, this);
  co_await backend_->close();
}

}  // namespace tesk
