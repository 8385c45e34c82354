#include "pages/list_models.h"

#include "pages/home.h"

namespace todo {

namespace {

// How many items of `queue` are still to do, and how many are done.
std::array<int, 2> countsOf(const TodoQueue& queue) {
  std::array<int, 2> counts{0, 0};
  for (const TodoItem& item : queue.items) ++counts[item.done ? 1 : 0];
  return counts;
}

}  // namespace

ItemListModel::ItemListModel(MyHomePageState& state) : state_(state) {}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const std::vector<TodoItem>* items = state_._items();
  return items ? static_cast<int>(items->size()) : 0;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  const std::vector<TodoItem>* items = state_._items();
  if (items == nullptr || !index.isValid() || index.row() < 0 ||
      static_cast<std::size_t>(index.row()) >= items->size()) {
    return {};
  }
  const TodoItem& item = (*items)[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ItemTextRole:
      return QString::fromStdString(item.text);
    case IsDoneRole:
      return item.done;
    case IsTopRole:
      return index.row() == state_.store_.top;
    default:
      return {};
  }
}

QHash<int, QByteArray> ItemListModel::roleNames() const {
  return {{ItemTextRole, "itemText"}, {IsDoneRole, "isDone"}, {IsTopRole, "isTop"}};
}

QueueListModel::QueueListModel(MyHomePageState& state) : state_(state) {}

int QueueListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(state_.store_.queues.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const {
  const auto& queues = state_.store_.queues;
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= queues.size()) {
    return {};
  }
  switch (role) {
    case QueueNameRole:
      return QString::fromStdString(queues[static_cast<std::size_t>(index.row())].name);
    case IsCurrentRole:
      return index.row() == state_.selectedQueue_;
    case ToDoCountRole:
      return countsOf(queues[static_cast<std::size_t>(index.row())])[0];
    case DoneCountRole:
      return countsOf(queues[static_cast<std::size_t>(index.row())])[1];
    default:
      return {};
  }
}

QHash<int, QByteArray> QueueListModel::roleNames() const {
  return {{QueueNameRole, "queueName"},
          {IsCurrentRole, "isCurrent"},
          {ToDoCountRole, "toDoCount"},
          {DoneCountRole, "doneCount"}};
}

void QueueListModel::_refreshCounts() {
  const auto& queues = state_.store_.queues;
  reported_.resize(queues.size());
  for (std::size_t row = 0; row < queues.size(); ++row) {
    const std::array<int, 2> counts = countsOf(queues[row]);
    if (counts == reported_[row]) continue;
    reported_[row] = counts;
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {ToDoCountRole, DoneCountRole});
  }
}

}  // namespace todo
