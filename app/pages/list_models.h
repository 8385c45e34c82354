#pragma once

// The two lists the home screen shows, as models over the queue store: the
// current queue's items and the queues. Each model makes the changes of its
// own rows in the store's memory and tells its views of them as they
// happen; writing the store is left to the caller, so that one write can
// store several changes.
//
// Positions passed to the changes must be valid; a move's `to` is a drop
// position (see moveElement in state_command.h), brought into range.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/data_base.h"

namespace todo {

// The items of the current queue, one row per item (the blank row after
// them belongs to the view).
class ItemListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  enum Role { ItemTextRole = Qt::UserRole + 1, IsDoneRole, IsTopRole };

  explicit ItemListModel(QueueDataBase& store);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The items shown: the current queue's, or null when none is current.
  const std::vector<TodoItem>* shown() const;
  bool isItem(std::int64_t i) const;
  // The items of queue `queue`, which need not be the shown one; null when
  // there is no such queue.
  const std::vector<TodoItem>* itemsOf(std::int64_t queue) const;

  // Puts `item` at `at` in queue `queue`, and takes the item at `at` out of
  // it. Only the shown queue has rows to tell of.
  void insert(std::int64_t queue, std::int64_t at, TodoItem item);
  TodoItem take(std::int64_t queue, std::int64_t at);

  // Changes of the shown items.
  void setText(std::int64_t i, const std::string& text);
  void setDone(std::int64_t i, bool done);
  void move(std::int64_t from, std::int64_t to);

  // Runs `change`, after which the rows are those of another queue.
  void replaceRows(const std::function<void()>& change);
  // Tells every row whether it shows the next to-do: a row keeps the
  // marking it was drawn with until told otherwise, also when it moved.
  void refreshTopMarks();

 private:
  std::vector<TodoItem>* _itemsOf(std::int64_t queue);

  QueueDataBase& store_;
};

// The queues, one row per queue. The current queue stays current through
// the changes of the list, at its new position; when it is the one taken
// out, the current position is left for the caller to set.
class QueueListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  // ToDoCountRole: how many of the queue's items are not done;
  // DoneCountRole: how many are.
  enum Role { QueueNameRole = Qt::UserRole + 1, IsCurrentRole, ToDoCountRole, DoneCountRole };

  explicit QueueListModel(QueueDataBase& store);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool isQueue(std::int64_t i) const;

  void insert(std::int64_t at, TodoQueue queue);
  TodoQueue take(std::int64_t at);
  // Returns where the queue ends up.
  std::int64_t move(std::int64_t from, std::int64_t to);
  void rename(std::int64_t i, const std::string& name);

  // Tells the view of every row whose counts differ from those it was last
  // told of: called after each write of the queues.
  void refreshCounts();
  // Tells every row whether it is the current queue.
  void refreshCurrentMarks();

 private:
  QueueDataBase& store_;
  // The counts as last reported, per row: [to do, done].
  std::vector<std::array<int, 2>> reported_;
};

}  // namespace todo
