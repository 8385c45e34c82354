#include "platform/qt_event_loop.h"

#include <QMetaObject>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "tesk/async/future.h"

namespace todo {

struct QtEventLoop::Queue {
  std::mutex mutex;
  std::deque<Task> tasks;
  // A Qt event that will run the queue is on its way.
  bool scheduled = false;

  static void schedule(QObject* receiver, const std::shared_ptr<Queue>& queue) {
    QMetaObject::invokeMethod(
        receiver, [receiver, queue] { queue->run(receiver, queue); }, Qt::QueuedConnection);
  }

  // Runs the tasks that were queued when this turn began; what they post
  // goes to the next batch, behind the Qt events that are already waiting
  // (input and painting are never held back by a long chain of tasks).
  void run(QObject* receiver, const std::shared_ptr<Queue>& self) {
    std::size_t count;
    {
      std::lock_guard<std::mutex> lock(mutex);
      count = tasks.size();
    }
    for (; count > 0; --count) {
      Task task;
      {
        std::lock_guard<std::mutex> lock(mutex);
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      try {
        task();
      } catch (...) {
        // A task that throws must not stop the ones behind it.
        tesk::reportUnhandledError(std::current_exception());
      }
    }
    bool again;
    {
      std::lock_guard<std::mutex> lock(mutex);
      again = !tasks.empty();
      scheduled = again;
    }
    if (again) schedule(receiver, self);
  }
};

QtEventLoop::QtEventLoop(QObject* receiver) : receiver_(receiver), queue_(std::make_shared<Queue>()) {}

void QtEventLoop::post(Task task) {
  bool schedule;
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
    schedule = !std::exchange(queue_->scheduled, true);
  }
  if (schedule) Queue::schedule(receiver_, queue_);
}

}  // namespace todo
