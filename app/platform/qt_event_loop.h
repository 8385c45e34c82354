#pragma once

#include <QObject>

#include "async/event_loop.h"

namespace todo {

// Runs the engine's asynchronous work on Qt's event loop: every task is
// queued to the receiver's thread and runs on a later turn, in the order the
// tasks were posted.
class QtEventLoop : public tesk::EventLoop {
 public:
  explicit QtEventLoop(QObject* receiver) : receiver_(receiver) {}

  void post(Task task) override;

 private:
  QObject* receiver_;
};

}  // namespace todo
