#pragma once

// The two lists the home screen shows, as models over its state: the
// current queue's items and the queues. They read the state's data and are
// told of each change by the state's operations.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <array>
#include <vector>

namespace todo {

class MyHomePageState;

// The items of the current queue, one row per item (the blank row after
// them belongs to the view).
class ItemListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  enum Role { ItemTextRole = Qt::UserRole + 1, IsDoneRole, IsTopRole };

  explicit ItemListModel(MyHomePageState& state);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  friend class MyHomePageState;
  MyHomePageState& state_;
};

// The queues, one row per queue.
class QueueListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  // ToDoCountRole: how many of the queue's items are not done;
  // DoneCountRole: how many are.
  enum Role { QueueNameRole = Qt::UserRole + 1, IsCurrentRole, ToDoCountRole, DoneCountRole };

  explicit QueueListModel(MyHomePageState& state);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  friend class MyHomePageState;
  // Tells the view of every row whose counts differ from those it was last
  // told of: called after each write of the queues.
  void _refreshCounts();

  MyHomePageState& state_;
  // The counts as last reported, per row: [to do, done].
  std::vector<std::array<int, 2>> reported_;
};

}  // namespace todo
