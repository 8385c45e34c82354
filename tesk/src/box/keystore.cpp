#include "box/keystore.h"

#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "box/key_repeats.h"

namespace tesk {

namespace {

struct KeyPointerHash {
  std::size_t operator()(const Key* key) const noexcept { return key->hash(); }
};
struct KeyPointerEqual {
  bool operator()(const Key* a, const Key* b) const noexcept { return *a == *b; }
};
using KeyPointerSet = std::unordered_set<const Key*, KeyPointerHash, KeyPointerEqual>;

}  // namespace

Keystore::Keystore(ChangeNotifier& notifier, KeyComparator comparator)
    : notifier_(notifier),
      store_(comparator) {}

FramePtr Keystore::insert(const KeyedFrame& entry, bool notify) {
  const Key& key = entry.key;
  const Frame& frame = *entry.frame;
  FramePtr displaced;
  if (frame.deleted) {
    if (auto removed = store_.remove(key)) displaced = std::move(*removed);
  } else {
    if (auto replaced = store_.insert(key, entry.frame)) displaced = std::move(*replaced);
    // After the insert, which alone can fail.
    if (key.isInt() && key.asInt() > autoIncrementKey_) autoIncrementKey_ = key.asInt();
  }
  if (displaced != nullptr) ++deletedEntries_;
  if (notify && (!frame.deleted || displaced != nullptr)) notifier_.notify(key, frame);
  return displaced;
}

bool Keystore::beginTransaction(std::span<const KeyedFrame> frames, BatchKeys keys) {
  KeyTransaction transaction;
  // A batch is meant to hold each key once. Should a key repeat, the frame
  // it held before the batch is the one displaced first; later displacements
  // are the batch's own frames and must not be "restored" by a cancel.
  SmallKeyMap<bool> seen;  // key -> added
  const bool mayRepeat =
      keys == BatchKeys::mayRepeat &&
      mayRepeatKeys(frames.size(), [&](std::size_t i) -> const Key& { return frames[i].key; });
  bool changedStore = false;
  // Whatever can fail for want of memory, except adding a key to the store,
  // comes before the store changes: the room for the records and for the
  // transaction's place in the queue.
  transaction.addedKeys.reserve(frames.size());
  transactions_.reserveOneMore();

  try {
    for (const KeyedFrame& frame : frames) {
      bool firstTime = true;
      bool alreadyAdded = false;
      if (mayRepeat) {
        auto [entry, inserted] = seen.try_emplace(frame.key, false);
        firstTime = inserted;
        alreadyAdded = entry->second;
        if (!frame->deleted) entry->second = true;
      }
      // The key joins the added keys only once its frame is applied and
      // recorded: a key listed there that the batch did not apply would be
      // taken out of the store by the undo. Its copy is made first, where
      // failing changes nothing; the push cannot fail, the room is reserved.
      std::optional<Key> addedKey;
      if (!frame->deleted && !alreadyAdded) addedKey.emplace(frame.key);
      FramePtr displaced;
      if (frame->deleted) {
        // Rare: the frame the key holds is recorded first, since putting a
        // removed key back could itself fail.
        if (firstTime) transaction.previousFrames.emplace(frame.key, get(frame.key));
        displaced = insert(frame, false);
      } else {
        // The key is looked up once, by the insert (a second search would
        // cost as much as the insert); the frame it displaced is recorded
        // after. Should recording fail, the key gets its frame back, which
        // cannot fail: its entry is there to be replaced in place. A key
        // that was absent needs no record: the undo removes it.
        const std::int64_t autoIncrementBefore = autoIncrementKey_;
        displaced = insert(frame, false);
        if (firstTime && displaced != nullptr) {
          try {
            transaction.previousFrames.emplace(frame.key, displaced);
          } catch (...) {
            store_.insert(frame.key, std::move(displaced));
            --deletedEntries_;
            autoIncrementKey_ = autoIncrementBefore;
            throw;
          }
        }
      }
      if (addedKey) transaction.addedKeys.push_back(std::move(*addedKey));
      // Same rule as insert(): no event for the deletion of an absent key.
      const bool changed = !frame->deleted || displaced != nullptr;
      changedStore = changedStore || changed;
      if (changed) notifier_.notify(frame.key, *frame);
    }
  } catch (...) {
    // Take back what was applied so far; the batch never began.
    _undo(transaction, transactions_.end(), transactions_.end());
    throw;
  }

  // Only deletions of absent keys: nothing to write, nothing to undo.
  if (!changedStore) return false;
  transactions_.push_back(std::move(transaction));
  return true;
}

void Keystore::commitTransaction() {
  if (transactions_.empty()) throw std::logic_error("commitTransaction: no pending transaction");
  transactions_.pop_front();
}

void Keystore::cancelTransaction() {
  if (transactions_.empty()) throw std::logic_error("cancelTransaction: no pending transaction");
  KeyTransaction transaction = std::move(transactions_.front());
  transactions_.pop_front();
  _undo(transaction, transactions_.begin(), transactions_.end());
}

void Keystore::cancelNewestTransaction() {
  if (transactions_.empty()) throw std::logic_error("cancelTransaction: no pending transaction");
  KeyTransaction transaction = std::move(transactions_.back());
  transactions_.pop_back();
  _undo(transaction, transactions_.end(), transactions_.end());
}

void Keystore::_undo(KeyTransaction& transaction, TransactionIterator laterBegin,
                     TransactionIterator laterEnd) {
  // Where a later transaction has touched a key since, the store keeps what
  // that transaction wrote; the undo corrects that transaction's record of
  // the key's earlier state instead.
  std::vector<KeyPointerSet> laterAdded;
  for (auto it = laterBegin; it != laterEnd; ++it) {
    KeyPointerSet added;
    added.reserve(it->addedKeys.size());
    for (const Key& key : it->addedKeys) added.insert(&key);
    laterAdded.push_back(std::move(added));
  }
  const auto count = static_cast<std::size_t>(laterEnd - laterBegin);

  // Restore phase: bring back the frames the batch displaced.
  for (auto& [key, frame] : transaction.previousFrames) {
    if (frame == nullptr) continue;  // deleted while absent: nothing changed
    bool claimed = false;
    for (std::size_t i = 0; i < count; ++i) {
      KeyTransaction& later = laterBegin[static_cast<std::ptrdiff_t>(i)];
      if (later.previousFrames.contains(key) || laterAdded[i].contains(&key)) {
        // If `later` is cancelled in turn it must bring back this frame.
        later.previousFrames.insert_or_assign(key, frame);
        claimed = true;
        break;
      }
    }
    if (!claimed) {
      store_.insert(key, frame);
      notifier_.notify(key, *frame);
    }
  }

  // Removal phase: withdraw the keys the batch created.
  for (const Key& key : transaction.addedKeys) {
    auto own = transaction.previousFrames.find(key);
    const bool hadPrevious = own != transaction.previousFrames.end() && own->second != nullptr;
    bool claimed = false;
    for (std::size_t i = 0; i < count; ++i) {
      KeyTransaction& later = laterBegin[static_cast<std::ptrdiff_t>(i)];
      auto recorded = later.previousFrames.find(key);
      if (recorded != later.previousFrames.end()) {
        // What `later` recorded was this batch's own frame; the key did not
        // exist before it. A later write of the key then created it; a later
        // deletion deleted an absent key.
        if (!hadPrevious) {
          if (laterAdded[i].contains(&key)) {
            later.previousFrames.erase(recorded);
          } else {
            recorded->second = nullptr;
          }
        }
        claimed = true;
        break;
      }
      if (laterAdded[i].contains(&key)) {
        claimed = true;
        break;
      }
    }
    // With a previous frame the restore phase has already put it back.
    if (!claimed && !hadPrevious && store_.remove(key)) notifier_.notify(BoxEvent{key, Value()});
  }
}

}  // namespace tesk
