/*
 * Queues change events and hands them to listeners from a task posted on the event loop. Both
 * notify() and close() append an item to the shared State; the first append posts a drain, which
 * delivers the queued items in order. The close marker travels the same queue, ends the listeners
 * it reaches and then completes the future. The notifier owns the State, while posted drains and
 * subscriptions hold weak references, so they may outlive it.
 */
#include "box/change_notifier.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tesk/async/event_loop.h"

namespace tesk {

struct ChangeNotifier::Listener {
  std::uint64_t id = 0;
  EventHandler onEvent;
  DoneHandler onDone;
  bool active = true;
};

struct ChangeNotifier::State : std::enable_shared_from_this<State> {
  struct Item {
    BoxEvent event;
    // Listeners with a smaller id were subscribed when the event was added.
    std::uint64_t listenerLimit = 0;
    // The close marker: tells the listeners that no more events will come.
    bool done = false;
  };

  EventLoop* loop = nullptr;
  std::vector<std::shared_ptr<Listener>> listeners;
  std::size_t activeListeners = 0;
  std::uint64_t nextListenerId = 0;
  std::deque<Item> queue;
  bool drainPosted = false;
  int delivering = 0;
  bool listenersToRemove = false;
  bool closed = false;
  std::optional<Completer<void>> closing;
  std::optional<Future<void>> closeResult;

  EventLoop& targetLoop() const {
    EventLoop* target = loop != nullptr ? loop : EventLoop::current();
    if (target == nullptr) throw std::logic_error("no event loop is current on this thread");
    return *target;
  }

  void add(Item item) {
    queue.push_back(std::move(item));
    schedule();
  }

  void schedule() {
    if (drainPosted) return;
    // Looked up before the flag is set: if it throws, drainPosted stays false and a later add can
    // still post.
    EventLoop& target = targetLoop();
    drainPosted = true;
    target.post([weak = weak_from_this()] {
      if (auto state = weak.lock()) state->drain();
    });
  }

  void deactivate(Listener& listener) {
    if (!listener.active) return;
    listener.active = false;
    --activeListeners;
    listenersToRemove = true;
  }

  void removeInactive() {
    // Erasing during a delivery would shift the indices deliver() walks by, so a cancel from a
    // callback only clears the listener's flag and drain() erases afterwards.
    if (delivering > 0 || !listenersToRemove) return;
    std::erase_if(listeners, [](const std::shared_ptr<Listener>& l) { return !l->active; });
    listenersToRemove = false;
  }

  static void guarded(const std::function<void()>& call) {
    // An exception from one listener is reported and does not keep the others from being called.
    try {
      call();
    } catch (...) { reportUnhandledError(std::current_exception()); }
  }

  void deliver(const Item& item) {
    // Listeners subscribed from inside a callback are appended; they have
    // ids at or above every pending limit and are skipped.
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      // An own reference, since a callback may destroy the notifier, which empties the vector
      // while this handler still runs.
      std::shared_ptr<Listener> listener = listeners[i];
      if (!listener->active || listener->id >= item.listenerLimit) continue;
      if (item.done) {
        // Done before the call, so isActive() is already false inside onDone.
        deactivate(*listener);
        if (listener->onDone) guarded(listener->onDone);
      } else if (listener->onEvent) {
        guarded([&] { listener->onEvent(item.event); });
      }
    }
  }

  void drain() {
    // Cleared first, so an add from a listener posts the next drain itself; schedule() at the end
    // then does nothing.
    drainPosted = false;
    // Only what was queued before this turn; events added by listeners go
    // to a later turn.
    std::size_t count = queue.size();
    auto self = shared_from_this();  // a listener may destroy the notifier
    ++delivering;
    // The queue can run empty before the count does: destroying the notifier from a callback
    // clears it.
    while (count-- > 0 && !queue.empty()) {
      Item item = std::move(queue.front());
      queue.pop_front();
      deliver(item);
      if (item.done && closing) {
        Completer<void> completer = std::move(*closing);
        closing.reset();
        completer.complete();
      }
    }
    --delivering;
    removeInactive();
    if (!queue.empty()) schedule();
  }
};

void ChangeNotifier::Subscription::cancel() noexcept {
  if (listener_ != nullptr) {
    if (auto state = state_.lock()) {
      state->deactivate(*listener_);
      state->removeInactive();
    } else {
      listener_->active = false;
    }
  }
  listener_.reset();
  state_.reset();
}

bool ChangeNotifier::Subscription::isActive() const noexcept {
  return listener_ != nullptr && listener_->active && !state_.expired();
}

ChangeNotifier::ChangeNotifier() : state_(std::make_shared<State>()) { state_->loop = EventLoop::current(); }

ChangeNotifier::~ChangeNotifier() {
  for (auto& listener : state_->listeners) listener->active = false;
  state_->listeners.clear();
  state_->activeListeners = 0;
  state_->queue.clear();
}

void ChangeNotifier::notify(const Key& key, const Frame& frame) {
  if (state_->activeListeners == 0 || state_->closed) return;
  // The next id is the limit: with ids 0 and 1 given out it is 2, so a listener subscribed
  // afterwards gets id 2 and is skipped.
  state_->add(
      State::Item{BoxEvent{key, frame.deleted ? Value() : frame.value()}, state_->nextListenerId, false});
}

void ChangeNotifier::notify(BoxEvent event) {
  if (state_->activeListeners == 0 || state_->closed) return;
  state_->add(State::Item{std::move(event), state_->nextListenerId, false});
}

ChangeNotifier::Subscription ChangeNotifier::subscribe(EventHandler onEvent, DoneHandler onDone) {
  auto listener = std::make_shared<Listener>();
  listener->id = state_->nextListenerId++;
  listener->onEvent = std::move(onEvent);
  listener->onDone = std::move(onDone);
  if (state_->closed) {
    listener->active = false;
    if (listener->onDone) {
      // The task holds its own copy of the handler, so it runs even when the returned subscription
      // is dropped first.
      state_->targetLoop().post([done = listener->onDone] { State::guarded(done); });
    }
    return Subscription(state_, std::move(listener));
  }
  state_->listeners.push_back(listener);
  ++state_->activeListeners;
  return Subscription(state_, std::move(listener));
}

Future<void> ChangeNotifier::close() {
  if (state_->closeResult) return *state_->closeResult;
  // From here notify() drops events; the marker below goes straight to add(), past that test.
  state_->closed = true;
  state_->closing.emplace();
  state_->closeResult = state_->closing->future();
  // Behind every event already queued; with no listener it only completes
  // the result on a later turn.
  state_->add(State::Item{BoxEvent{}, state_->nextListenerId, true});
  return *state_->closeResult;
}

bool ChangeNotifier::isClosed() const noexcept { return state_->closed; }

bool ChangeNotifier::hasListeners() const noexcept { return state_->activeListeners > 0; }

}  // namespace tesk
