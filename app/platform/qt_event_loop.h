#pragma once

#include <QObject>
#include <memory>

#include "tesk/async/event_loop.h"

namespace todo {

// Runs the engine's asynchronous work on Qt's event loop: every task runs
// on the receiver's thread on a later turn, in the order the tasks were
// posted. Tasks are gathered in a queue of their own and run in batches, one
// queued Qt event per batch rather than one per task: an engine write passes
// through several tasks, and a Qt event round trip costs far more than the
// task itself.
class QtEventLoop : public tesk::EventLoop {
 public:
  explicit QtEventLoop(QObject* receiver);

  void post(Task task) override;

 private:
  struct Queue;

  QObject* receiver_;
  // Shared with the queued Qt event, which may outlive this object.
  std::shared_ptr<Queue> queue_;
};

}  // namespace todo
