#pragma once

// The queue store with the two lists the home screen shows of it, and what
// every change must leave true: the store written, the current queue and
// the next to-do as the screen shows them, and the screen told of both.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

#include "data/data_base.h"
#include "pages/list_models.h"

namespace tesk {
class BoxBase;
}

namespace todo {

class HomeRows : public QObject {
  Q_OBJECT

 public:
  explicit HomeRows(std::shared_ptr<tesk::BoxBase> box, QObject* parent = nullptr);

  // Shows what "QUEUES" holds, `stored` as read; a box without it gets the
  // initial data.
  void load(const tesk::Value& stored);

  const QueueDataBase& store() const { return store_; }
  QueueDataBase& store() { return store_; }
  ItemListModel& items() { return items_; }
  const ItemListModel& items() const { return items_; }
  QueueListModel& queues() { return queues_; }
  const QueueListModel& queues() const { return queues_; }
  std::int64_t current() const { return store_.currentQueue; }

  // Runs `change`, a change of items through items(), writes the queues
  // and tells every row where the next to-do is now.
  void changeItems(const std::function<void()>& change);
  // Writes the queues after a change of the list.
  void writeQueues();
  // Makes `position` current (a queue or -1), which writes "QUEUE". When
  // that is another queue, the caller replaces the item rows around it.
  void makeCurrent(std::int64_t position);
  // Renames queue i and writes the queues.
  void renameQueue(std::int64_t i, const std::string& name);

 signals:
  void currentChanged();
  void currentNameChanged();
  void topChanged();

 private:
  // Runs `change` and tells the screen when the next to-do is another
  // position afterwards.
  void _followingTop(const std::function<void()>& change);

  QueueDataBase store_;
  ItemListModel items_;
  QueueListModel queues_;
};

}  // namespace todo
