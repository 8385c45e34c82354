/*
 * Serves the store's queues and the current queue's items as flat rows, wrapping insertions,
 * removals and moves in the Qt begin and end calls that keep attached views in step. Both models
 * refer to the same store, so data() follows store_.currentQueue and store_.top directly. Choosing
 * another queue changes which rows the item model has, so it has to happen inside replaceRows.
 * Marks and counts that change without a row changing are announced separately, by the refresh
 * methods, once the store holds the new values.
 */
#include "pages/list_models.h"

#include <algorithm>
#include <utility>

#include "pages/state_command.h"

namespace todo {

namespace {

// How many items of `queue` are still to do, and how many are done.
std::array<int, 2> countsOf(const TodoQueue& queue) {
  // Slot 0 counts the items to do and slot 1 the done ones, the order data() and reported_ rely
  // on: done, open, done gives {1, 2}.
  std::array<int, 2> counts{0, 0};
  for (const TodoItem& item : queue.items) ++counts[item.done ? 1 : 0];
  return counts;
}

template <typename T>
bool contains(const std::vector<T>& elements, std::int64_t i) {
  // Casting the size keeps the comparison signed. The position -1, which stands for no current
  // queue, is refused, and so is one equal to the size.
  return i >= 0 && i < static_cast<std::int64_t>(elements.size());
}

// Moves element `from` to the drop position `to`, brought into range, and
// returns where it ends up. When that is another place (a drop just above
// or just below the element leaves it where it is), `beginMove(to)` runs
// first, for the model's signal; the caller ends the move.
template <typename T, typename BeginMove>
std::int64_t moveTo(std::vector<T>& elements, std::int64_t from, std::int64_t to, BeginMove beginMove) {
  // A drop below the blank row reports one past it: the element goes to
  // the end, like a drop just above the blank row.
  to = std::clamp<std::int64_t>(to, 0, static_cast<std::int64_t>(elements.size()));
  // Taking the element out shifts the later ones up by one, so a drop position behind it loses
  // one. With `from` 1, a drop at 3 lands at 2, while drops at 1 and 2 both land at 1.
  const std::int64_t at = from < to ? to - 1 : to;
  // Qt must hear of the move before the vector changes. It counts the destination in the old
  // numbering, hence `to` and not `at`, and refuses a move onto the same place.
  if (at != from) beginMove(to);
  moveElement(elements, static_cast<std::size_t>(from), static_cast<std::size_t>(at));
  return at;
}

}  // namespace

// ---------------------------------------------------------------------------
// The items

ItemListModel::ItemListModel(QueueDataBase& store) : store_(store) {}

const std::vector<TodoItem>* ItemListModel::itemsOf(std::int64_t queue) const {
  if (!contains(store_.queues, queue)) return nullptr;
  return &store_.queues[static_cast<std::size_t>(queue)].items;
}

// Shares the range check of the const lookup; dropping const is allowed because store_ refers to a
// non-const store. The changes below dereference the result unchecked, so their queue must exist.
std::vector<TodoItem>* ItemListModel::_itemsOf(std::int64_t queue) {
  return const_cast<std::vector<TodoItem>*>(std::as_const(*this).itemsOf(queue));
}

const std::vector<TodoItem>* ItemListModel::shown() const { return itemsOf(store_.currentQueue); }

bool ItemListModel::isItem(std::int64_t i) const {
  const std::vector<TodoItem>* items = shown();
  return items != nullptr && contains(*items, i);
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  // Rows exist only under the invalid root index; a valid parent is a row, and rows have no
  // children in a list.
  if (parent.isValid()) return 0;
  const std::vector<TodoItem>* items = shown();
  return items ? static_cast<int>(items->size()) : 0;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  // isItem is also false when no queue is current, so the dereference below never meets null.
  if (!index.isValid() || !isItem(index.row())) return {};
  const TodoItem& item = (*shown())[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ItemTextRole:
      return QString::fromStdString(item.text);
    case IsDoneRole:
      return item.done;
    case IsTopRole:
      // Compared at each read, not stored per item, so rows already drawn follow a new store_.top
      // only after refreshTopMarks.
      return index.row() == store_.top;
    default:
      return {};
  }
}

QHash<int, QByteArray> ItemListModel::roleNames() const {
  return {{ItemTextRole, "itemText"}, {IsDoneRole, "isDone"}, {IsTopRole, "isTop"}};
}

// `at` may equal the number of items, which appends.
void ItemListModel::insert(std::int64_t queue, std::int64_t at, TodoItem item) {
  std::vector<TodoItem>& items = *_itemsOf(queue);
  const bool shown = queue == store_.currentQueue;
  if (shown) beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  if (shown) endInsertRows();
}

TodoItem ItemListModel::take(std::int64_t queue, std::int64_t at) {
  std::vector<TodoItem>& items = *_itemsOf(queue);
  const bool shown = queue == store_.currentQueue;
  if (shown) beginRemoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
  // Moved out before the erase destroys the element.
  TodoItem item = std::move(items[static_cast<std::size_t>(at)]);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
  if (shown) endRemoveRows();
  return item;
}

void ItemListModel::setText(std::int64_t i, const std::string& text) {
  (*_itemsOf(store_.currentQueue))[static_cast<std::size_t>(i)].text = text;
  const QModelIndex changed = index(static_cast<int>(i));
  emit dataChanged(changed, changed, {ItemTextRole});
}

void ItemListModel::setDone(std::int64_t i, bool done) {
  (*_itemsOf(store_.currentQueue))[static_cast<std::size_t>(i)].done = done;
  // Only the done mark is announced here; the queue's counts and the top mark need refreshCounts
  // and refreshTopMarks.
  const QModelIndex changed = index(static_cast<int>(i));
  emit dataChanged(changed, changed, {IsDoneRole});
}

void ItemListModel::move(std::int64_t from, std::int64_t to) {
  const std::int64_t at = moveTo(*_itemsOf(store_.currentQueue), from, to, [this, from](std::int64_t drop) {
    beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                  static_cast<int>(drop));
  });
  // moveTo ran beginMoveRows under this same condition, and Qt needs the two calls paired.
  if (at != from) endMoveRows();
}

// `change` has finished when this returns, so it may capture the caller's locals by reference, as
// QueueController::_insert does.
void ItemListModel::replaceRows(const std::function<void()>& change) {
  beginResetModel();
  change();
  endResetModel();
}

void ItemListModel::refreshTopMarks() {
  const int rows = rowCount();
  // Without rows, index(rows - 1) would be invalid, so an empty list announces nothing.
  if (rows > 0) emit dataChanged(index(0), index(rows - 1), {IsTopRole});
}

// ---------------------------------------------------------------------------
// The queues

QueueListModel::QueueListModel(QueueDataBase& store) : store_(store) {}

bool QueueListModel::isQueue(std::int64_t i) const { return contains(store_.queues, i); }

int QueueListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(store_.queues.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !isQueue(index.row())) return {};
  const TodoQueue& queue = store_.queues[static_cast<std::size_t>(index.row())];
  switch (role) {
    case QueueNameRole:
      return QString::fromStdString(queue.name);
    case IsCurrentRole:
      return index.row() == store_.currentQueue;
    case ToDoCountRole:
      return countsOf(queue)[0];
    case DoneCountRole:
      return countsOf(queue)[1];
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

void QueueListModel::insert(std::int64_t at, TodoQueue queue) {
  const auto position = static_cast<std::ptrdiff_t>(at);
  beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
  // The sizes can differ until refreshCounts has filled reported_, and then there are no matching
  // rows to shift. Both the test and countsOf must come before the next statement, which lengthens
  // the list and moves `queue` away.
  if (reported_.size() == store_.queues.size())
    reported_.insert(reported_.begin() + position, countsOf(queue));
  store_.queues.insert(store_.queues.begin() + position, std::move(queue));
  // Inserting at 1 turns a current 1 into 2 and leaves 0 alone; -1 lies below every valid `at` and
  // stays.
  if (store_.currentQueue >= at) ++store_.currentQueue;
  endInsertRows();
}

TodoQueue QueueListModel::take(std::int64_t at) {
  const auto position = static_cast<std::ptrdiff_t>(at);
  beginRemoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
  // Compared before the erase below, while both vectors still cover the same rows.
  if (reported_.size() == store_.queues.size()) reported_.erase(reported_.begin() + position);
  TodoQueue queue = std::move(store_.queues[static_cast<std::size_t>(at)]);
  store_.queues.erase(store_.queues.begin() + position);
  if (store_.currentQueue > at) --store_.currentQueue;
  endRemoveRows();
  return queue;
}

std::int64_t QueueListModel::move(std::int64_t from, std::int64_t to) {
  const std::int64_t current = store_.currentQueue;
  const bool counted = reported_.size() == store_.queues.size();
  const std::int64_t at = moveTo(store_.queues, from, to, [this, from](std::int64_t drop) {
    beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                  static_cast<int>(drop));
  });
  if (counted) moveElement(reported_, static_cast<std::size_t>(from), static_cast<std::size_t>(at));
  // The queues between the two places each shift by one. Moving 0 to 2 turns a current 1 into 0
  // and 2 into 1; moving 2 to 0 turns 0 into 1 and 1 into 2. This is settled before endMoveRows,
  // so views that then read IsCurrentRole get the new position.
  if (current == from) {
    store_.currentQueue = at;
  } else if (from < current && current <= at) {
    --store_.currentQueue;
  } else if (at <= current && current < from) {
    ++store_.currentQueue;
  }
  if (at != from) endMoveRows();
  return at;
}

void QueueListModel::rename(std::int64_t i, const std::string& name) {
  store_.queues[static_cast<std::size_t>(i)].name = name;
  const QModelIndex changed = index(static_cast<int>(i));
  emit dataChanged(changed, changed, {QueueNameRole});
}

void QueueListModel::refreshCounts() {
  const auto& queues = store_.queues;
  // Added entries start as {0, 0}, so a new row whose queue has no items is not announced.
  reported_.resize(queues.size());
  for (std::size_t row = 0; row < queues.size(); ++row) {
    const std::array<int, 2> counts = countsOf(queues[row]);
    if (counts == reported_[row]) continue;
    reported_[row] = counts;
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {ToDoCountRole, DoneCountRole});
  }
}

void QueueListModel::refreshCurrentMarks() {
  const int rows = rowCount();
  if (rows > 0) emit dataChanged(index(0), index(rows - 1), {IsCurrentRole});
}

}  // namespace todo
