#include "platform/qt_event_loop.h"

#include <QMetaObject>
#include <utility>

namespace todo {

void QtEventLoop::post(Task task) {
  QMetaObject::invokeMethod(receiver_, std::move(task), Qt::QueuedConnection);
}

}  // namespace todo
