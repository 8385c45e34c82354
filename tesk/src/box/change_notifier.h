#pragma once

// Change events of one box. An event is handed to every listener that was
// subscribed when the event was added, on a later turn of the event loop and
// never during the call that adds it; each listener receives events in the
// order they were added. An event added while nobody listens is dropped, at
// the cost of one test: no copy, no allocation, no posted task.

#include <cstddef>
#include <functional>
#include <memory>

#include "binary/frame.h"
#include "box/box_event.h"
#include "tesk/async/future.h"

namespace tesk {

class ChangeNotifier {
 private:
  struct State;
  struct Listener;

 public:
  using EventHandler = std::function<void(const BoxEvent&)>;
  using DoneHandler = std::function<void()>;

  // A listener's registration. Cancelling (or destroying the subscription)
  // stops delivery at once, also of events already added but not yet
  // delivered.
  class [[nodiscard]] Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
        listener_ = std::move(other.listener_);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() noexcept;
    // True until cancelled or told that the notifier closed.
    bool isActive() const noexcept;

   private:
    friend class ChangeNotifier;
    Subscription(std::weak_ptr<State> state, std::shared_ptr<Listener> listener)
        : state_(std::move(state)),
          listener_(std::move(listener)) {}

    std::weak_ptr<State> state_;
    std::shared_ptr<Listener> listener_;
  };

  // An open notifier. Deliveries go to the event loop that is current when
  // the notifier is made, or else to the one current when an event is added.
  ChangeNotifier();
  // Pending deliveries are dropped; listeners are not told.
  ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // Announces the key with the frame's value (no value for a deletion).
  void notify(const Key& key, const Frame& frame);
  // Announces an event built by the caller, e.g. the removal of a key that
  // no frame of its own stands for.
  void notify(BoxEvent event);

  // `onDone` runs once, after every event added before close() has been
  // delivered to this listener. Subscribing to a closed notifier yields an
  // inactive subscription whose `onDone` runs on a later turn.
  Subscription subscribe(EventHandler onEvent, DoneHandler onDone = {});

  // Closes for good: events added from now on are dropped. Completes on a
  // later turn, after every listener has received the events added before
  // and then been told that no more will come; also when nobody listens.
  // Closing again returns the same result.
  Future<void> close();

  bool isClosed() const noexcept;
  bool hasListeners() const noexcept;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tesk
