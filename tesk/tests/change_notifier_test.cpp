/*
 * Checks that a change notifier queues events for its listeners and hands them over only when a
 * run loop turns. Each notifier test sets up a RunLoop first, adds events with notify, then drives
 * the loop with runUntilIdle, runOne or run before looking at what arrived. A Recorder collects
 * what one listener got, while tests that need one order across several callbacks write to a
 * shared log. Subscriptions are held in local variables because destroying one cancels it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "binary/frame.h"
#include "box/box_event.h"
#include "box/change_notifier.h"
#include "tesk/async/event_loop.h"

namespace tesk {
namespace {

// An event with Value() as its value equals a removal, so the tests use it both for deletions and
// where the value does not matter.
BoxEvent event(Key key, Value value) { return BoxEvent{std::move(key), std::move(value)}; }

// The callbacks capture this, so a Recorder must stay where it is and outlive its subscription.
// The tests declare it before the subscription, which is therefore destroyed first.
struct Recorder {
  std::vector<BoxEvent> events;
  int doneCalls = 0;
  ChangeNotifier::Subscription listen(ChangeNotifier& notifier) {
    return notifier.subscribe([this](const BoxEvent& e) { events.push_back(e); }, [this] { ++doneCalls; });
  }
};

TEST(BoxEvent, EqualityAndHashFollowKeyAndValue) {
  struct Case {
    const char* name;
    BoxEvent a;
    BoxEvent b;
    bool equal;
  };
  const std::vector<Case> cases = {
      // A removal and a key now holding the null value are the same event.
      {"removal equals null value", event("k", Value()), BoxEvent{Key("k"), nullptr}, true},
      {"same key and value", event(1, Value("x")), event(1, Value("x")), true},
      {"equal lists", event(1, Value(IntList{{1, 2}})), event(1, Value(IntList{{1, 2}})), true},
      {"different value", event(1, Value("x")), event(1, Value("y")), false},
      {"integer key 1 and string key 1", event(1, Value(5)), event("1", Value(5)), false},
      {"removal and a value", event(1, Value()), event(1, Value(0)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    // Unequal events may share a hash, so hashes are compared only for equal ones.
    if (c.equal) { EXPECT_EQ(c.a.hash(), c.b.hash()); }
  }
  // The two equal events for key 1 collapse into one entry and key 2 adds another, hence 2.
  std::unordered_set<BoxEvent> set = {event(1, Value()), event(1, Value()), event(2, Value())};
  EXPECT_EQ(set.size(), 2u);
}

TEST(ChangeNotifier, DeliversLaterAndInOrder) {
  RunLoop loop;
  ChangeNotifier notifier;
  Recorder recorder;
  auto subscription = recorder.listen(notifier);
  notifier.notify(1, *Frame::make(Value("a")));
  // A deletion frame arrives at the listener as an event with the null value.
  notifier.notify("b", *Frame::deletion());
  notifier.notify(event(3, Value()));
  EXPECT_TRUE(recorder.events.empty()) << "delivered during the call that added it";
  loop.runUntilIdle();
  EXPECT_EQ(recorder.events,
            (std::vector<BoxEvent>{event(1, Value("a")), event("b", Value()), event(3, Value())}));
}

TEST(ChangeNotifier, QueuesNothingWhileNobodyListens) {
  RunLoop loop;
  ChangeNotifier notifier;
  notifier.notify(1, *Frame::make(Value("before")));
  // An empty loop shows that the event was not even queued, rather than queued and then delivered
  // to nobody.
  EXPECT_EQ(loop.pending(), 0u);
  Recorder recorder;
  auto subscription = recorder.listen(notifier);
  notifier.notify(2, *Frame::make(Value("after")));
  loop.runUntilIdle();
  EXPECT_EQ(recorder.events, (std::vector<BoxEvent>{event(2, Value("after"))}));
}

TEST(ChangeNotifier, HandsEachEventToTheListenersSubscribedWhenItWasAdded) {
  RunLoop loop;
  ChangeNotifier notifier;
  Recorder early;
  Recorder late;
  auto first = early.listen(notifier);
  notifier.notify(event(1, Value()));
  // Event 1 is still undelivered here, so the notifier has to fix the listeners when an event is
  // added; looking them up at delivery would give event 1 to late as well.
  auto second = late.listen(notifier);
  notifier.notify(event(2, Value()));
  loop.runUntilIdle();
  EXPECT_EQ(early.events, (std::vector<BoxEvent>{event(1, Value()), event(2, Value())}));
  EXPECT_EQ(late.events, (std::vector<BoxEvent>{event(2, Value())}));
}

TEST(ChangeNotifier, CancellingStopsDeliveryAtOnce) {
  RunLoop loop;
  ChangeNotifier notifier;
  Recorder kept;
  Recorder cancelled;
  auto keep = kept.listen(notifier);
  auto drop = cancelled.listen(notifier);
  notifier.notify(event(1, Value()));
  // Event 1 is already queued for this listener and must still not reach it.
  drop.cancel();
  EXPECT_FALSE(drop.isActive());
  notifier.notify(event(2, Value()));
  {
    Recorder scoped;
    // If this subscription outlived its block, hasListeners would still be true after
    // keep.cancel() below.
    auto temporary = scoped.listen(notifier);
  }  // destroying a subscription cancels it
  loop.runUntilIdle();
  EXPECT_TRUE(cancelled.events.empty());
  EXPECT_EQ(kept.events.size(), 2u);
  EXPECT_TRUE(keep.isActive());
  keep.cancel();
  EXPECT_FALSE(notifier.hasListeners());
  notifier.notify(event(3, Value()));
  EXPECT_EQ(loop.pending(), 0u);
}

TEST(ChangeNotifier, CloseCompletesLaterEvenWithNobodyListening) {
  RunLoop loop;
  ChangeNotifier notifier;
  Future<void> closed = notifier.close();
  EXPECT_FALSE(closed.isReady());
  loop.run(closed);
  EXPECT_TRUE(notifier.isClosed());
  EXPECT_TRUE(notifier.close().isReady()) << "closing again returns the same result";
}

TEST(ChangeNotifier, CloseDeliversPendingEventsThenTellsListenersThenDropsEvents) {
  RunLoop loop;
  ChangeNotifier notifier;
  std::vector<std::string> log;
  auto subscription = notifier.subscribe(
      [&](const BoxEvent& e) { log.push_back("event " + e.key.toString()); }, [&] { log.push_back("done"); });
  notifier.notify(event(1, Value()));
  Future<void> closed = notifier.close();
  // Closing has begun although the loop has not turned yet, so this event is dropped while event 1
  // still goes out.
  notifier.notify(event(2, Value()));
  closed.onSettled([&] { log.push_back("closed"); });
  loop.run(closed);
  // Lets callbacks that are still queued once closed has settled run before the log is compared.
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"event 1", "done", "closed"}));
  EXPECT_FALSE(subscription.isActive());

  bool lateDone = false;
  // Subscribing after the close gives an inactive subscription, yet its done callback still runs
  // on the loop. The log stays at three entries because no late event is added.
  auto late =
      notifier.subscribe([&](const BoxEvent&) { log.push_back("late event"); }, [&] { lateDone = true; });
  EXPECT_FALSE(late.isActive());
  notifier.notify(event(3, Value()));
  loop.runUntilIdle();
  EXPECT_TRUE(lateDone);
  EXPECT_EQ(log.size(), 3u);
}

TEST(ChangeNotifier, EventsAddedByAListenerComeOnALaterTurnInOrder) {
  RunLoop loop;
  ChangeNotifier notifier;
  std::vector<int> seen;
  auto subscription = notifier.subscribe([&](const BoxEvent& e) {
    seen.push_back(static_cast<int>(e.key.asInt()));
    if (e.key.asInt() == 1) notifier.notify(event(3, Value()));
  });
  notifier.notify(event(1, Value()));
  notifier.notify(event(2, Value()));
  // One turn delivers both waiting events. Event 3, added while event 1 was being delivered, does
  // not join that turn and comes after event 2.
  ASSERT_TRUE(loop.runOne());
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(ChangeNotifier, AFailingListenerDoesNotStopTheOthers) {
  RunLoop loop;
  std::vector<std::string> reported;
  // An exception_ptr gives up its message only when rethrown, so the hook rethrows and catches it
  // to record what().
  auto previousHook = setUnhandledErrorHook([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) { reported.push_back(e.what()); }
  });
  ChangeNotifier notifier;
  // It throws for both events and is reported twice, so a failure does not end its subscription.
  auto failing = notifier.subscribe([](const BoxEvent&) { throw std::runtime_error("listener failed"); });
  Recorder recorder;
  auto working = recorder.listen(notifier);
  notifier.notify(event(1, Value()));
  notifier.notify(event(2, Value()));
  loop.runUntilIdle();
  // The hook refers to the local vector reported, so the previous hook goes back before the test
  // ends.
  setUnhandledErrorHook(previousHook);
  EXPECT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(reported, (std::vector<std::string>{"listener failed", "listener failed"}));
}

TEST(ChangeNotifier, DestroyingTheNotifierDropsPendingDeliveries) {
  RunLoop loop;
  Recorder recorder;
  // Declared outside the block so that it outlives the notifier and can be queried and cancelled
  // afterwards.
  ChangeNotifier::Subscription subscription;
  {
    ChangeNotifier notifier;
    subscription = recorder.listen(notifier);
    notifier.notify(event(1, Value()));
  }
  loop.runUntilIdle();
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_FALSE(subscription.isActive());
  subscription.cancel();  // harmless once the notifier is gone
}

TEST(ChangeNotifier, AListenerMayDestroyTheNotifier) {
  RunLoop loop;
  auto notifier = std::make_unique<ChangeNotifier>();
  int calls = 0;
  auto first = notifier->subscribe([&](const BoxEvent&) {
    ++calls;
    // Destroys the notifier in the middle of its own delivery. Two listeners and two events would
    // make four calls, but only this first one happens: the second listener misses event 1, and
    // event 2 reaches nobody.
    notifier.reset();
  });
  auto second = notifier->subscribe([&](const BoxEvent&) { ++calls; });
  notifier->notify(event(1, Value()));
  notifier->notify(event(2, Value()));
  loop.runUntilIdle();
  EXPECT_EQ(notifier, nullptr);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tesk
