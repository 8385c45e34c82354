#pragma once

// The in-memory image of one open box: for every live key the frame that
// holds its current value, in key order, plus the bookkeeping for safe
// writes (a queue of pending transactions) and for compaction (the count of
// displaced frames).
//
// Every write is applied here first, at once and with change events, as a
// transaction; the box then appends the batch to its file and commits the
// transaction, or cancels it when the append fails. Several transactions
// can be pending; cancelling the oldest leaves the store and the later
// transactions exactly as if it had never been applied.

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "async/future.h"
#include "binary/frame.h"
#include "binary/key.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "util/indexable_skip_list.h"

namespace tesk {

// One pending batch.
struct KeyTransaction {
  // Keys of the batch's non-deletion frames, in batch order.
  std::vector<Key> addedKeys;
  // For each key whose entry the batch replaced or removed: the frame the
  // key held just before the batch. A key the batch deleted while it was
  // absent maps to null: the batch's deletion frame still goes to the file,
  // so undoing an earlier batch must not bring the key back.
  std::unordered_map<Key, FramePtr, KeyHash> previousFrames;
};

class Keystore {
 public:
  using Store = IndexableSkipList<Key, FramePtr, DefaultKeyOrder>;
  // The live frames in ascending key order, read when walked.
  using FrameIterable = Store::ValueIterable;

  // The notifier must outlive the key store.
  Keystore(ChangeNotifier& notifier, KeyComparator comparator);
  Keystore(const Keystore&) = delete;
  Keystore& operator=(const Keystore&) = delete;

  // Applies one frame: a deletion removes its key, any other frame replaces
  // the key's entry. Returns the frame displaced from the store, or null.
  // A displaced frame counts as dead. With `notify`, raises an event unless
  // the frame is the deletion of an absent key.
  FramePtr insert(FramePtr frame, bool notify = true);

  // The key's frame, or null.
  FramePtr get(const Key& key) const {
    const FramePtr* frame = store_.get(key);
    return frame != nullptr ? *frame : nullptr;
  }
  // The key's frame without taking a reference to it, or null; valid until
  // the key store next changes.
  const Frame* find(const Key& key) const {
    const FramePtr* frame = store_.get(key);
    return frame != nullptr ? frame->get() : nullptr;
  }
  bool containsKey(const Key& key) const { return store_.get(key) != nullptr; }

  std::int64_t length() const noexcept { return store_.length(); }
  FrameIterable frames() const { return store_.values(); }

  // Frames displaced since loading or the last compaction.
  std::int64_t deletedEntries() const noexcept { return deletedEntries_; }
  // The highest integer key seen or handed out; -1 at first.
  std::int64_t autoIncrementKey() const noexcept { return autoIncrementKey_; }
  // The next integer key: one above every integer key seen or handed out.
  std::int64_t autoIncrement() noexcept { return ++autoIncrementKey_; }

  // Applies the batch (each key at most once) and queues its transaction.
  // Returns false, queuing nothing, when the batch changed nothing (only
  // deletions of absent keys).
  bool beginTransaction(const std::vector<FramePtr>& frames);
  // Forgets the oldest pending transaction, keeping its frames.
  // std::logic_error, changing nothing, when none is pending.
  void commitTransaction();
  // Undoes the oldest pending transaction without disturbing what later
  // pending transactions wrote. std::logic_error, changing nothing, when
  // none is pending. The count of dead frames keeps the batch's share.
  void cancelTransaction();

  void resetDeletedEntries() noexcept { deletedEntries_ = 0; }

  // Closes the notifier and completes once that is done.
  Future<void> close() { return notifier_.close(); }

  // The pending transactions, oldest first.
  const std::deque<KeyTransaction>& transactions() const noexcept { return transactions_; }

  // Applies frames read from a box file, given in file order, with the same
  // outcome as insert(frame, false) for each of them in turn: the same live
  // frames, dead-frame count and highest integer key. Into an empty store
  // it sorts them by key and builds the index in one ascending pass instead
  // of one search per frame.
  void loadFrames(std::vector<FramePtr> frames);

  // Decodes frame `index` of those given to loadFrameBytes; may raise the
  // frame's decoding error.
  using FrameDecoder = std::function<FramePtr(std::size_t index)>;

  // Applies the frames of a box file held in memory, with the same outcome
  // as insert(frame, false) for each in file order, errors included. Frame
  // i starts at `offsets[i]` in `bytes`, in file order; its length field
  // and checksum hold and its key is well formed (an integer key, or a
  // string key of well-formed UTF-8 that fits the frame). Keys are read
  // from the bytes; every frame is decoded once, in file order, and only
  // the last frame of each live key is kept, so the memory the load takes
  // grows with the live entries, not with the dead frames. When decode(k)
  // raises, the store holds what frames 0 to k-1 make of it and the error
  // passes on.
  void loadFrameBytes(std::span<const std::uint8_t> bytes,
                      const std::vector<std::uint64_t>& offsets, const FrameDecoder& decode);

 private:
  using TransactionIterator = std::deque<KeyTransaction>::iterator;

  // Undoes `transaction` given the transactions that were queued after it.
  void _undo(KeyTransaction& transaction, TransactionIterator laterBegin,
             TransactionIterator laterEnd);

  ChangeNotifier& notifier_;
  Store store_;
  std::deque<KeyTransaction> transactions_;
  std::int64_t deletedEntries_ = 0;
  std::int64_t autoIncrementKey_ = -1;
};

}  // namespace tesk
