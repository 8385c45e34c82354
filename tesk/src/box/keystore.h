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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "binary/frame.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/small_key_map.h"
#include "tesk/async/future.h"
#include "tesk/binary/key.h"
#include "util/indexable_skip_list.h"
#include "util/inline_vector.h"

namespace tesk {

// One pending batch. Most batches are a single put: both records hold one
// key without an allocation.
struct KeyTransaction {
  // Keys of the batch's non-deletion frames, in batch order.
  InlineVector<Key, 1> addedKeys;
  // For each key whose entry the batch replaced or removed: the frame the
  // key held just before the batch. A key the batch deleted while it was
  // absent maps to null: the batch's deletion frame still goes to the file,
  // so undoing an earlier batch must not bring the key back.
  SmallKeyMap<FramePtr> previousFrames;
};

static_assert(std::is_nothrow_move_constructible_v<KeyTransaction>,
              "the queue moves its transactions when it grows");

// The pending transactions, oldest first: a queue that reuses its memory,
// so that a steady run of writes, each begun and then committed, allocates
// nothing for its place in the queue.
class TransactionQueue {
 public:
  using iterator = std::vector<KeyTransaction>::iterator;
  using const_iterator = std::vector<KeyTransaction>::const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  std::size_t size() const noexcept { return items_.size() - head_; }
  bool empty() const noexcept { return size() == 0; }
  iterator begin() noexcept { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const noexcept { return items_.end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  KeyTransaction& front() noexcept { return items_[head_]; }
  const KeyTransaction& front() const noexcept { return items_[head_]; }
  const KeyTransaction& operator[](std::size_t i) const noexcept { return items_[head_ + i]; }

  // Makes room for one more transaction, so that the next push_back cannot
  // fail.
  void reserveOneMore() {
    // The slots of removed transactions are taken back once they are half
    // of the memory, so the memory follows the longest queue.
    if (head_ != 0 && head_ >= items_.size() - head_) {
      items_.erase(items_.begin(), begin());
      head_ = 0;
    }
    if (items_.size() == items_.capacity()) items_.reserve(std::max<std::size_t>(4, 2 * items_.size()));
  }
  void push_back(KeyTransaction transaction) {
    reserveOneMore();
    items_.push_back(std::move(transaction));
  }
  void pop_front() {
    items_[head_] = KeyTransaction();
    if (++head_ == items_.size()) {
      // Empty: the memory of a long queue goes, that of a short one stays.
      if (items_.capacity() > kKeptCapacity) {
        std::vector<KeyTransaction>().swap(items_);
      } else {
        items_.clear();
      }
      head_ = 0;
    }
  }
  KeyTransaction& back() noexcept { return items_.back(); }
  void pop_back() noexcept {
    items_.pop_back();
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
  }

 private:
  // Transactions an empty queue keeps room for.
  static constexpr std::size_t kKeptCapacity = 64;

  std::vector<KeyTransaction> items_;
  // Transactions before this one are removed.
  std::size_t head_ = 0;
};

class Keystore {
 public:
  using Store = IndexableSkipList<Key, FramePtr, DefaultKeyOrder>;
  // The live frames in ascending key order, read when walked.
  using FrameIterable = Store::ValueIterable;
  // The live entries (key(), value() the frame) in ascending key order.
  using EntryIterable = Store::NodeIterable;

  // The notifier must outlive the key store.
  Keystore(ChangeNotifier& notifier, KeyComparator comparator);
  Keystore(const Keystore&) = delete;
  Keystore& operator=(const Keystore&) = delete;

  // Applies one frame: a deletion removes its key, any other frame replaces
  // the key's entry. Returns the frame displaced from the store, or null.
  // A displaced frame counts as dead. With `notify`, raises an event unless
  // the frame is the deletion of an absent key.
  FramePtr insert(const KeyedFrame& frame, bool notify = true);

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
  EntryIterable entries() const { return store_.nodes(); }

  // Frames displaced since loading or the last compaction.
  std::int64_t deletedEntries() const noexcept { return deletedEntries_; }
  // The highest integer key seen or handed out; -1 at first.
  std::int64_t autoIncrementKey() const noexcept { return autoIncrementKey_; }
  // The next integer key: one above every integer key seen or handed out.
  std::int64_t autoIncrement() noexcept { return ++autoIncrementKey_; }

  // Whether the caller already knows that no key of a batch repeats.
  enum class BatchKeys { mayRepeat, distinct };
  // Applies the batch (each key at most once) and queues its transaction.
  // Returns false, queuing nothing, when the batch changed nothing (only
  // deletions of absent keys). All or nothing: when it fails (out of
  // memory), the store and the queue are as they were and the events of
  // what was applied are followed by those of its undo.
  bool beginTransaction(std::span<const KeyedFrame> frames, BatchKeys keys = BatchKeys::mayRepeat);
  // Forgets the oldest pending transaction, keeping its frames.
  // std::logic_error, changing nothing, when none is pending.
  void commitTransaction();
  // Undoes the oldest pending transaction without disturbing what later
  // pending transactions wrote. std::logic_error, changing nothing, when
  // none is pending. The count of dead frames keeps the batch's share.
  void cancelTransaction();
  // Undoes the newest pending transaction, that of a write that failed
  // before it could reach the file. Nothing was queued after it, so no other
  // transaction is touched. std::logic_error, changing nothing, when none is
  // pending.
  void cancelNewestTransaction();

  void resetDeletedEntries() noexcept { deletedEntries_ = 0; }

  // Closes the notifier and completes once that is done.
  Future<void> close() { return notifier_.close(); }

  // The pending transactions, oldest first.
  const TransactionQueue& transactions() const noexcept { return transactions_; }

  // Applies frames read from a box file, given in file order, with the same
  // outcome as insert(frame, false) for each of them in turn: the same live
  // frames, dead-frame count and highest integer key. Into an empty store
  // it sorts them by key and builds the index in one ascending pass instead
  // of one search per frame.
  void loadFrames(std::vector<KeyedFrame> frames);

  // Loading a box file into an empty store from a plan made on the keys of
  // its frames alone (keystore_loader.h), before their values are decoded.
  // Whether the plan's key order is this store's.
  bool ordersByDefault() const noexcept { return store_.comparator() == &defaultKeyComparator; }
  // Adds `count` entries with the keys keyAt(0) to keyAt(count - 1), which
  // the plan put in strictly ascending order, each without a frame yet;
  // placed(k, frame) is told where the frame of entry k goes. The store
  // must be empty. The loader then fills in every frame and calls
  // finishLoad with what the whole file does to the counts, or, when it
  // cannot, abandonLoad, which empties the store again.
  template <typename KeyAt, typename Placed>
  void beginLoad(std::size_t count, KeyAt&& keyAt, Placed&& placed) {
    store_.appendSorted(count, std::forward<KeyAt>(keyAt), std::forward<Placed>(placed));
  }
  // `displaced`: frames of the file that a later frame of their key
  // displaced or removed; `highestInteger`: the highest integer key the
  // file wrote, or -1.
  void finishLoad(std::int64_t displaced, std::int64_t highestInteger) noexcept {
    deletedEntries_ += displaced;
    autoIncrementKey_ = std::max(autoIncrementKey_, highestInteger);
  }
  void abandonLoad() noexcept { store_.clear(); }

 private:
  using TransactionIterator = TransactionQueue::iterator;

  // Undoes `transaction` given the transactions that were queued after it.
  void _undo(KeyTransaction& transaction, TransactionIterator laterBegin, TransactionIterator laterEnd);

  ChangeNotifier& notifier_;
  Store store_;
  TransactionQueue transactions_;
  std::int64_t deletedEntries_ = 0;
  std::int64_t autoIncrementKey_ = -1;
};

}  // namespace tesk
