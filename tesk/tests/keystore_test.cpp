/*
 * Tests a key store that applies a batch of frames as soon as beginTransaction is called and
 * records enough to undo it later. A batch stays pending until commitTransaction or
 * cancelTransaction takes the oldest one, or cancelNewestTransaction takes the newest. The tests
 * look at what the store holds, at its dead frame count and highest integer key, at the records of
 * pending transactions, and at the change events, which are read after the event loop has run.
 * Small scenarios and a table of cases pin single rules. Two randomized tests then compare the
 * store after each step with a model that replays the pending batches over the committed state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binary/frame.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "box/small_key_map.h"
#include "tesk/async/event_loop.h"

namespace tesk {
namespace {

// Turns the three-way key comparator into the less-than that std::map and std::sort need, so the
// expected maps are ordered by the same rule as the stores under test.
struct KeyLess {
  bool operator()(const Key& a, const Key& b) const { return defaultKeyComparator(a, b) < 0; }
};

// A batch entry: a value to write, or nullopt for a deletion.
struct Op {
  Key key;
  std::optional<std::string> value;
};

// Makes new frames on each call. A test that later compares frame pointers must therefore keep the
// frames it passed in, or fetch them from the store, instead of calling this again with the same
// ops.
std::vector<KeyedFrame> framesOf(const std::vector<Op>& ops) {
  std::vector<KeyedFrame> frames;
  for (const Op& op : ops) {
    frames.push_back(op.value ? KeyedFrame::make(op.key, Value(*op.value)) : KeyedFrame::deletion(op.key));
  }
  return frames;
}

using Contents = std::map<Key, std::string, KeyLess>;
// Marks a null frame in a Contents map, where it would otherwise need a value type of its own. No
// test may use this text as a real value, or the two cases could not be told apart.
constexpr const char* kAbsent = "(absent)";

// Holds one loop, notifier and store per test, with a subscriber that gathers the events. The
// cases that need several stores in one test build their own set instead.
class KeystoreTest : public ::testing::Test {
 protected:
  // The order of the members matters, since they are destroyed in reverse. The subscription, whose
  // callback writes to received, goes before received, and the loop outlives the notifier and the
  // store.
  RunLoop loop;
  ChangeNotifier notifier;
  Keystore keystore{notifier, defaultKeyComparator};
  std::vector<BoxEvent> received;
  ChangeNotifier::Subscription subscription =
      notifier.subscribe([this](const BoxEvent& e) { received.push_back(e); });

  // Runs the loop first because events may still be queued on it, then empties the list, so that
  // the next call returns only what was raised in between.
  std::vector<BoxEvent> takeEvents() {
    loop.runUntilIdle();
    return std::exchange(received, {});
  }

  // Inserts frame by frame with the flag that keeps the store from raising events. Overwrites and
  // deletions still count as dead frames here, so a load that repeats a key does not start the
  // count at zero.
  void load(const std::vector<Op>& ops) {
    for (const KeyedFrame& frame : framesOf(ops)) keystore.insert(frame, false);
  }

  // The store's content by value, walked in key order.
  Contents contents() const {
    Contents result;
    std::vector<Key> order;
    for (const auto& entry : keystore.entries()) {
      result.emplace(entry.key(), entry.value()->value().as<std::string>());
      order.push_back(entry.key());
    }
    // is_sorted accepts equal neighbours, so a key that is walked twice passes here. The length
    // check below covers that, because the map merges duplicates.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), KeyLess()));
    EXPECT_EQ(keystore.length(), static_cast<std::int64_t>(result.size()));
    return result;
  }

  // A record of a key deleted while absent shows as kAbsent.
  static Contents recordOf(const KeyTransaction& transaction) {
    Contents result;
    for (const auto& [key, frame] : transaction.previousFrames) {
      result.emplace(key, frame != nullptr ? frame->value().as<std::string>() : kAbsent);
    }
    return result;
  }
};

TEST_F(KeystoreTest, LoadingCountsDeadFramesAndTheHighestKeyWithoutEvents) {
  // Key 1 is overwritten and key 2 is removed, so two frames are displaced and the dead count is
  // 2; the deletion frame itself is not counted. The highest key stays 2 although key 2 is gone.
  load({{1, "first"}, {2, "two"}, {1, "second"}, {2, std::nullopt}});
  EXPECT_EQ(contents(), (Contents{{1, "second"}}));
  EXPECT_EQ(keystore.deletedEntries(), 2);
  EXPECT_EQ(keystore.autoIncrementKey(), 2);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeystoreTest, InsertReturnsTheDisplacedFrameAndKeepsTheSameRecord) {
  KeyedFrame first = KeyedFrame::make("k", Value("a"));
  EXPECT_EQ(keystore.insert(first), nullptr);
  // Compares pointers, not values.
  EXPECT_EQ(keystore.get("k"), first.frame) << "the key store never copies a frame";
  // The value equals the first one but the frame is another object, so the pointer checks below
  // show which of the two the store holds.
  KeyedFrame second = KeyedFrame::make("k", Value("a"));
  EXPECT_EQ(keystore.insert(second), first.frame);
  EXPECT_EQ(keystore.get("k"), second.frame);
  EXPECT_EQ(keystore.deletedEntries(), 1);
  EXPECT_EQ(keystore.insert(KeyedFrame::deletion("k")), second.frame);
  EXPECT_EQ(keystore.get("k"), nullptr);
  EXPECT_EQ(keystore.deletedEntries(), 2);
  // A write of an equal value still raises an event; so does the removal.
  EXPECT_EQ(takeEvents(), (std::vector<BoxEvent>{{"k", Value("a")}, {"k", Value("a")}, {"k", Value()}}));
}

TEST_F(KeystoreTest, DeletingAnAbsentKeyChangesNothing) {
  load({{1, "one"}});
  EXPECT_EQ(keystore.insert(KeyedFrame::deletion(2)), nullptr);
  // A batch whose deletions all miss has nothing to undo, so beginTransaction returns false and
  // records no transaction. A caller must not commit or cancel for such a batch.
  EXPECT_FALSE(keystore.beginTransaction(framesOf({{3, std::nullopt}, {"x", std::nullopt}})));
  EXPECT_TRUE(keystore.transactions().empty());
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(keystore.deletedEntries(), 0);
  // The deletions of 2 and 3 name higher integer keys, yet the highest key stays 1: only a written
  // key raises it.
  EXPECT_EQ(keystore.autoIncrementKey(), 1);
  EXPECT_EQ(contents(), (Contents{{1, "one"}}));
}

TEST_F(KeystoreTest, AutoIncrementFollowsTheHighestIntegerKey) {
  // With no integer key stored yet the counter stands at -1.
  EXPECT_EQ(keystore.autoIncrementKey(), -1);
  load({{0, "a"}, {1, "a"}, {2, "a"}, {3, "a"}, {4, "a"}});
  EXPECT_EQ(keystore.autoIncrement(), 5);
  // Each call takes the number it returns, so the second call gives 6 although nothing was written
  // under 5.
  EXPECT_EQ(keystore.autoIncrement(), 6);
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{10, "ten"}})));
  EXPECT_EQ(keystore.autoIncrement(), 11);
  // Neither key moves the counter: 3 is below the 11 already handed out, and "12" is a string key,
  // not the integer 12. The next number is therefore 12.
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{3, "three"}, {"12", "text"}})));
  EXPECT_EQ(keystore.autoIncrement(), 12);
  // Neither deletions nor cancellations lower it.
  keystore.cancelTransaction();
  keystore.cancelTransaction();
  EXPECT_EQ(keystore.autoIncrement(), 13);
}

TEST_F(KeystoreTest, CancellingAnOverwriteKeepsItsDeadFrameCount) {
  load({{"k", "old"}});
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{"k", "new"}})));
  // The new frame displaced "old", which counts as one dead frame. Cancelling brings "old" back
  // but neither lowers the count nor adds the dropped "new" to it.
  EXPECT_EQ(keystore.deletedEntries(), 1);
  keystore.cancelTransaction();
  EXPECT_EQ(keystore.deletedEntries(), 1);
  EXPECT_EQ(contents(), (Contents{{"k", "old"}}));
  keystore.resetDeletedEntries();
  EXPECT_EQ(keystore.deletedEntries(), 0);
}

TEST_F(KeystoreTest, CommitOrCancelWithNothingPendingFailsAndChangesNothing) {
  load({{1, "one"}});
  EXPECT_THROW(keystore.commitTransaction(), std::logic_error);
  EXPECT_THROW(keystore.cancelTransaction(), std::logic_error);
  EXPECT_THROW(keystore.cancelNewestTransaction(), std::logic_error);
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{1, "two"}})));
  keystore.commitTransaction();
  // A committed transaction is no longer pending, so it can't be cancelled and "two" stays.
  EXPECT_THROW(keystore.cancelTransaction(), std::logic_error);
  EXPECT_THROW(keystore.cancelNewestTransaction(), std::logic_error);
  EXPECT_EQ(contents(), (Contents{{1, "two"}}));
  EXPECT_EQ(keystore.deletedEntries(), 1);
}

// Cancelling the oldest transaction T while a later transaction L is
// pending, then cancelling L.
struct CancelCase {
  const char* name;
  std::vector<Op> initial;
  std::vector<Op> t;
  // The harness also skips the second begin and the checks of L when this is empty.
  std::vector<Op> l;  // empty: no later transaction
  Contents afterCancelT;
  Contents recordOfL;  // L's previous frames after T was cancelled
  // Events of this one cancellation, compared after sorting by key. It is empty where L's own
  // write or deletion hides the change.
  std::vector<BoxEvent> eventsOfCancelT;
  // Compared only when there is an L.
  Contents afterCancelL;
};

TEST_F(KeystoreTest, CancellingTheOldestLeavesLaterTransactionsAsIfItNeverHappened) {
  const std::optional<std::string> del;
  // In "T and L overwrote a key", k goes from f to t to l. Cancelling T leaves l visible and
  // raises no event, but L's record must change from t to f. Cancelling L then gives f, and not
  // the t that never took effect.
  const std::vector<CancelCase> cases = {
      {"T wrote a new key", {}, {{"k", "t"}}, {}, {}, {}, {{"k", Value()}}, {}},
      {"T overwrote a key",
       {{"k", "f"}},
       {{"k", "t"}},
       {},
       {{"k", "f"}},
       {},
       {{"k", Value("f")}},
       {{"k", "f"}}},
      {"T removed a key",
       {{"k", "f"}},
       {{"k", del}},
       {},
       {{"k", "f"}},
       {},
       {{"k", Value("f")}},
       {{"k", "f"}}},
      {"T and L overwrote a key",
       {{"k", "f"}},
       {{"k", "t"}},
       {{"k", "l"}},
       {{"k", "l"}},
       {{"k", "f"}},
       {},
       {{"k", "f"}}},
      {"T wrote a new key, L overwrote it", {}, {{"k", "t"}}, {{"k", "l"}}, {{"k", "l"}}, {}, {}, {}},
      {"T removed a key, L wrote it anew",
       {{"k", "f"}},
       {{"k", del}},
       {{"k", "l"}},
       {{"k", "l"}},
       {{"k", "f"}},
       {},
       {{"k", "f"}}},
      {"T wrote a new key, L removed it", {}, {{"k", "t"}}, {{"k", del}}, {}, {{"k", kAbsent}}, {}, {}},
      {"T overwrote a key, L removed it",
       {{"k", "f"}},
       {{"k", "t"}},
       {{"k", del}},
       {},
       {{"k", "f"}},
       {},
       {{"k", "f"}}},
      // L's deletion frame reaches the file after T failed, so the key must
      // stay deleted although it was absent when L began.
      {"T removed a key, L removed it again",
       {{"k", "f"}},
       {{"k", del}},
       {{"k", del}, {"j", "l"}},
       {{"j", "l"}},
       {{"k", "f"}},
       {},
       {{"k", "f"}}},
      {"L touched another key",
       {{"k", "f"}},
       {{"k", "t"}, {1, "t"}},
       {{"j", "l"}},
       {{"k", "f"}, {"j", "l"}},
       {},
       {{"k", Value("f")}, {1, Value()}},
       {{"k", "f"}}},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunLoop caseLoop;
    ChangeNotifier caseNotifier;
    Keystore store(caseNotifier, defaultKeyComparator);
    std::vector<BoxEvent> events;
    auto listening = caseNotifier.subscribe([&](const BoxEvent& e) { events.push_back(e); });
    for (const KeyedFrame& frame : framesOf(c.initial)) store.insert(frame, false);
    ASSERT_TRUE(store.beginTransaction(framesOf(c.t)));
    if (!c.l.empty()) { ASSERT_TRUE(store.beginTransaction(framesOf(c.l))); }
    caseLoop.runUntilIdle();
    // Drops the events of the two begins, so that only those of the cancellation are compared.
    events.clear();

    // The fixture's contents() reads the fixture's own store, so the store of this case needs its
    // own walk.
    auto walk = [&store] {
      Contents result;
      for (const auto& entry : store.entries()) {
        result.emplace(entry.key(), entry.value()->value().as<std::string>());
      }
      return result;
    };
    store.cancelTransaction();
    caseLoop.runUntilIdle();
    EXPECT_EQ(walk(), c.afterCancelT);
    // Takes the list by value and sorts the copy, because the order of a cancellation's events is
    // not part of what is tested. The last case raises two, for k and for 1.
    auto byKey = [](std::vector<BoxEvent> list) {
      std::sort(list.begin(), list.end(),
                [](const BoxEvent& a, const BoxEvent& b) { return defaultKeyComparator(a.key, b.key) < 0; });
      return list;
    };
    EXPECT_EQ(byKey(events), byKey(c.eventsOfCancelT));
    if (!c.l.empty()) {
      ASSERT_EQ(store.transactions().size(), 1u);
      // With T gone, L is the oldest transaction and stands at the front; the next
      // cancelTransaction therefore undoes L.
      EXPECT_EQ(recordOf(store.transactions().front()), c.recordOfL);
      store.cancelTransaction();
      EXPECT_EQ(walk(), c.afterCancelL);
    }
    EXPECT_TRUE(store.transactions().empty());
  }
}

TEST_F(KeystoreTest, CancellingAfterACommitRestoresTheCommittedFrames) {
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{"k", "t"}})));
  // Keeps the frame that T wrote, to show below that the cancellation puts back this very object
  // and not an equal one.
  FramePtr written = keystore.get("k");
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{"k", "l"}, {"j", "l"}})));
  keystore.commitTransaction();
  takeEvents();
  // The commit removed the first batch from the pending ones, so this undoes the second. Its
  // record for k is the committed frame, and j, which had none, is removed and reported with a
  // null value.
  keystore.cancelTransaction();
  EXPECT_EQ(keystore.get("k"), written);
  EXPECT_EQ(keystore.get("j"), nullptr);
  auto events = takeEvents();
  std::sort(events.begin(), events.end(),
            [](const BoxEvent& a, const BoxEvent& b) { return defaultKeyComparator(a.key, b.key) < 0; });
  EXPECT_EQ(events, (std::vector<BoxEvent>{{"j", Value()}, {"k", Value("t")}}));
}

TEST_F(KeystoreTest, ABatchThatRepeatsAKeyIsStillUndoneToTheStateBeforeIt) {
  load({{"k", "f"}});
  // The record for k must come from its first frame in the batch: taking it at the second would
  // restore "a" instead of "f". The key n is written while absent and then removed, so it has no
  // earlier frame to record and its undo raises no event.
  ASSERT_TRUE(keystore.beginTransaction(framesOf({{"k", "a"}, {"k", "b"}, {"n", "x"}, {"n", std::nullopt}})));
  EXPECT_EQ(recordOf(keystore.transactions().front()), (Contents{{"k", "f"}}));
  EXPECT_EQ(contents(), (Contents{{"k", "b"}}));
  takeEvents();
  keystore.cancelTransaction();
  EXPECT_EQ(contents(), (Contents{{"k", "f"}}));
  EXPECT_EQ(takeEvents(), (std::vector<BoxEvent>{{"k", Value("f")}}));
}

TEST_F(KeystoreTest, CloseClosesTheNotifier) {
  Future<void> closed = keystore.close();
  loop.run(closed);
  EXPECT_TRUE(notifier.isClosed());
}

// Random interleavings of begin, commit and cancel (of the oldest batch, or
// of the newest) against a model that keeps the state before the oldest
// pending batch and the pending batches.
TEST_F(KeystoreTest, RandomTransactionsMatchTheModel) {
  using State = std::map<Key, FramePtr, KeyLess>;
  // Works on a copy and returns it, so a caller can replay batches without changing base. The
  // states hold the frames' own pointers, which makes comparing two states a check of identity.
  auto apply = [](State state, const std::vector<KeyedFrame>& batch) {
    for (const KeyedFrame& frame : batch) {
      if (frame->deleted) {
        state.erase(frame.key);
      } else {
        state[frame.key] = frame.frame;
      }
    }
    return state;
  };
  // Nine keys for batches of up to four make pending batches touch the same keys often, which is
  // where a cancellation has to adjust later records.
  const std::vector<Key> keyPool = {0, 1, 2, 3, 4, 5, "a", "b", "c"};

  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    RunLoop caseLoop;
    ChangeNotifier caseNotifier;
    Keystore store(caseNotifier, defaultKeyComparator);
    std::vector<BoxEvent> events;
    auto listening = caseNotifier.subscribe([&](const BoxEvent& e) { events.push_back(e); });
    std::mt19937 random(seed);
    int nextValue = 0;

    // base is the state with the committed batches only, and pending holds the open batches,
    // oldest first. deadFrames and highestKey only grow, since cancelling takes nothing back from
    // either.
    State base;
    std::deque<std::vector<KeyedFrame>> pending;
    std::int64_t deadFrames = 0;
    std::int64_t highestKey = -1;

    auto currentState = [&] {
      State state = base;
      for (const auto& batch : pending) state = apply(state, batch);
      return state;
    };
    auto storeState = [&] {
      State state;
      for (const auto& entry : store.entries()) state.emplace(entry.key(), entry.value());
      return state;
    };
    // A key that is missing from the state is reported with a null value, as a removal is.
    auto eventOf = [](const Key& key, const State& state) {
      auto found = state.find(key);
      return BoxEvent{key, found == state.end() ? Value() : found->second->value()};
    };

    for (int step = 0; step < 2500; ++step) {
      const unsigned choice = random() % 100;
      const State before = storeState();
      std::vector<BoxEvent> expectedEvents;
      bool eventsInOrder = true;

      // With nothing pending a batch must begin, since commit and cancel would throw. Otherwise 0
      // to 44 begins one while fewer than five are pending, 45 to 74 commits, 75 to 89 cancels the
      // oldest and 90 to 99 the newest. At five pending, a draw below 45 falls through to the
      // commit.
      if (pending.empty() || (choice < 45 && pending.size() < 5)) {
        std::vector<Key> keys = keyPool;
        std::shuffle(keys.begin(), keys.end(), random);
        // Cutting the shuffled pool leaves one to four distinct keys, so no key repeats within a
        // batch here.
        keys.resize(1 + random() % 4);
        std::vector<KeyedFrame> batch;
        for (const Key& key : keys) {
          batch.push_back(random() % 100 < 65 ? KeyedFrame::make(key, Value(nextValue++))
                                              : KeyedFrame::deletion(key));
        }
        bool changes = false;
        State state = before;
        for (const KeyedFrame& frame : batch) {
          const bool present = state.contains(frame.key);
          // A present key loses its frame whether it is overwritten or deleted, so both count as
          // one dead frame.
          if (present) ++deadFrames;
          if (!frame->deleted || present) {
            changes = true;
            expectedEvents.push_back(BoxEvent{frame.key, frame->deleted ? Value() : frame->value()});
          }
          if (!frame->deleted && frame.key.isInt()) { highestKey = std::max(highestKey, frame.key.asInt()); }
          state = apply(state, {frame});
        }
        ASSERT_EQ(store.beginTransaction(batch), changes);
        if (changes) pending.push_back(batch);
      } else if (choice < 75) {
        // A commit changes neither the visible state nor the counts and raises no event, so
        // expectedEvents stays empty. Only the model's split between base and pending moves.
        store.commitTransaction();
        base = apply(base, pending.front());
        pending.pop_front();
      } else {
        // The oldest fails in its append, or the newest before its append
        // was queued.
        if (choice < 90) {
          store.cancelTransaction();
          pending.pop_front();
        } else {
          store.cancelNewestTransaction();
          pending.pop_back();
        }
        // Events exactly for the keys whose entry changed, in any order.
        eventsInOrder = false;
        const State after = currentState();
        for (const Key& key : keyPool) {
          auto was = before.find(key);
          auto is = after.find(key);
          const FramePtr wasFrame = was == before.end() ? nullptr : was->second;
          const FramePtr isFrame = is == after.end() ? nullptr : is->second;
          // Compares pointers, so a key counts as changed when another frame takes its place. A
          // key that a later batch still covers keeps its frame and gets no event.
          if (wasFrame != isFrame) expectedEvents.push_back(eventOf(key, after));
        }
      }

      // The store holds what the state before all pending batches with
      // those batches applied would hold, frame for frame.
      const State expected = currentState();
      ASSERT_EQ(storeState(), expected) << "step " << step;
      ASSERT_EQ(store.length(), static_cast<std::int64_t>(expected.size()));
      ASSERT_EQ(store.deletedEntries(), deadFrames);
      ASSERT_EQ(store.autoIncrementKey(), highestKey);

      // Every pending transaction records what it would have recorded had
      // it been applied to the state before it.
      ASSERT_EQ(store.transactions().size(), pending.size());
      State stateBefore = base;
      for (std::size_t i = 0; i < pending.size(); ++i) {
        const KeyTransaction& transaction = store.transactions()[i];
        std::vector<Key> added;
        std::map<Key, FramePtr, KeyLess> previous;
        for (const KeyedFrame& frame : pending[i]) {
          // Keys are distinct within a batch here, so the list needs no check for repeats.
          if (!frame->deleted) added.push_back(frame.key);
          auto found = stateBefore.find(frame.key);
          if (found != stateBefore.end()) {
            // A key written while absent gets no entry here and appears only in the added keys.
            previous.emplace(frame.key, found->second);
          } else if (frame->deleted) {
            previous.emplace(frame.key, nullptr);  // deleted while absent
          }
        }
        ASSERT_EQ(transaction.addedKeys, added) << "step " << step << ", transaction " << i;
        // Copied into an ordered map so that the order in which the transaction keeps its records
        // does not matter.
        std::map<Key, FramePtr, KeyLess> recorded(transaction.previousFrames.begin(),
                                                  transaction.previousFrames.end());
        ASSERT_EQ(recorded, previous) << "step " << step << ", transaction " << i;
        stateBefore = apply(stateBefore, pending[i]);
      }

      caseLoop.runUntilIdle();
      if (!eventsInOrder) {
        auto byKey = [](const BoxEvent& a, const BoxEvent& b) {
          return defaultKeyComparator(a.key, b.key) < 0;
        };
        std::sort(events.begin(), events.end(), byKey);
        std::sort(expectedEvents.begin(), expectedEvents.end(), byKey);
      }
      ASSERT_EQ(events, expectedEvents) << "step " << step;
      events.clear();
    }
  }
}

// Batches of one key, of a few, and of more than the transaction records
// keep without an index, each drawing its keys with repeats and mixing
// deletions in, begun, committed and cancelled in random order against the
// same model as above. In the end every pending batch is cancelled, which
// must leave what the committed batches made.
TEST_F(KeystoreTest, BatchesOfAnySizeWithRepeatedKeysAreRecordedAndUndoneExactly) {
  using State = std::map<Key, FramePtr, KeyLess>;
  // Changes the state in place, unlike the function of the same name in the test above.
  auto apply = [](State& state, const std::vector<KeyedFrame>& batch) {
    for (const KeyedFrame& frame : batch) {
      if (frame->deleted) {
        state.erase(frame.key);
      } else {
        state[frame.key] = frame.frame;
      }
    }
  };
  const std::size_t bound = SmallKeyMap<FramePtr>::kIndexedSize;
  // Covers sizes well below the bound, at it, one past it and far past it, so both ways of keeping
  // the records are exercised.
  for (std::size_t batchSize : {std::size_t{1}, std::size_t{3}, bound, bound + 1, 5 * bound}) {
    SCOPED_TRACE(batchSize);
    RunLoop caseLoop;
    ChangeNotifier caseNotifier;
    Keystore store(caseNotifier, defaultKeyComparator);
    std::mt19937 random(static_cast<unsigned>(batchSize));
    std::vector<Key> keyPool;
    // The pool has 2n + 2 keys for a batch of n, with every third one an integer. A batch of one
    // draws from 0, "key 1", "key 2" and 3.
    for (std::size_t i = 0; i < 2 * batchSize + 2; ++i) {
      keyPool.emplace_back(i % 3 == 0 ? Key(static_cast<std::int64_t>(i)) : Key("key " + std::to_string(i)));
    }
    State base;
    std::deque<std::vector<KeyedFrame>> pending;
    std::int64_t deadFrames = 0;
    int nextValue = 0;

    auto storeState = [&] {
      State state;
      for (const auto& entry : store.entries()) state.emplace(entry.key(), entry.value());
      return state;
    };
    auto currentState = [&] {
      State state = base;
      for (const auto& batch : pending) apply(state, batch);
      return state;
    };

    for (int step = 0; step < 600; ++step) {
      const unsigned choice = random() % 100;
      // Below 50 begins a batch while fewer than six are pending, up to 74 commits, and the rest
      // cancels the oldest. At six pending, a draw below 50 commits.
      if (pending.empty() || (choice < 50 && pending.size() < 6)) {
        std::vector<KeyedFrame> batch;
        for (std::size_t i = 0; i < batchSize; ++i) {
          const Key& key = keyPool[random() % keyPool.size()];
          batch.push_back(random() % 100 < 70 ? KeyedFrame::make(key, Value(nextValue++))
                                              : KeyedFrame::deletion(key));
        }
        State state = currentState();
        bool changes = false;
        for (const KeyedFrame& frame : batch) {
          const bool present = state.contains(frame.key);
          // Looks at the state after the earlier frames of the same batch. An absent key written
          // twice in one batch thus adds one dead frame, for its first write.
          if (present) ++deadFrames;
          changes = changes || !frame->deleted || present;
          apply(state, {frame});
        }
        ASSERT_EQ(store.beginTransaction(batch), changes) << "step " << step;
        if (changes) pending.push_back(batch);
      } else if (choice < 75) {
        store.commitTransaction();
        apply(base, pending.front());
        pending.pop_front();
      } else {
        store.cancelTransaction();
        pending.pop_front();
      }

      ASSERT_EQ(storeState(), currentState()) << "step " << step;
      ASSERT_EQ(store.deletedEntries(), deadFrames) << "step " << step;

      // Each pending batch records, for the first frame of each of its
      // keys, the key's frame before the batch (null for the deletion of an
      // absent key), and lists the keys it wrote once each, in batch order.
      ASSERT_EQ(store.transactions().size(), pending.size());
      State before = base;
      for (std::size_t i = 0; i < pending.size(); ++i) {
        std::map<Key, FramePtr, KeyLess> previous;
        std::vector<Key> added;
        std::map<Key, bool, KeyLess> seen;
        for (const KeyedFrame& frame : pending[i]) {
          // emplace reports true only for a key not seen before in this batch; later frames of
          // that key must not replace its record.
          const bool first = seen.emplace(frame.key, true).second;
          auto found = before.find(frame.key);
          if (first && found != before.end()) {
            previous.emplace(frame.key, found->second);
          } else if (first && frame->deleted) {
            previous.emplace(frame.key, nullptr);
          }
          if (!frame->deleted && std::find(added.begin(), added.end(), frame.key) == added.end()) {
            added.push_back(frame.key);
          }
        }
        const KeyTransaction& transaction = store.transactions()[i];
        ASSERT_EQ(transaction.addedKeys, added) << "step " << step << ", transaction " << i;
        std::map<Key, FramePtr, KeyLess> recorded(transaction.previousFrames.begin(),
                                                  transaction.previousFrames.end());
        // A key the batch deleted while absent and then wrote again is
        // undone the same with or without its null record (its undo removes
        // the key): the record it keeps depends on whether the key was
        // absent when the batch began or became so by an earlier cancel.
        for (const Key& key : added) {
          // Strips the null records from both sides, but only for keys the batch also wrote. A
          // null record of a key that was only deleted is still compared.
          for (auto* records : {&recorded, &previous}) {
            auto found = records->find(key);
            if (found != records->end() && found->second == nullptr) records->erase(found);
          }
        }
        ASSERT_EQ(recorded, previous) << "step " << step << ", transaction " << i;
        apply(before, pending[i]);
      }
    }
    // Cancels from the oldest on, so each step must pass the right earlier frames to the batches
    // after it for the last one to end at base.
    while (!pending.empty()) {
      store.cancelTransaction();
      pending.pop_front();
    }
    EXPECT_EQ(storeState(), base);
    // Runs whatever is still queued on the loop while the notifier and the store exist.
    caseLoop.runUntilIdle();
  }
}

}  // namespace
}  // namespace tesk
