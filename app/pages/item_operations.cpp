// The item operations of the home screen's state: add, edit, delete, check
// and reorder the current queue's items, each as an undoable command.

#include <algorithm>
#include <utility>

#include "pages/home.h"
#include "pages/state_command.h"
#include "pages/text_lines.h"

namespace todo {

void MyHomePageState::enqueue() {
  if (_items() == nullptr) return;
  dialog_.open(DialogState::TextInput, tr("New to-do"), tr("Todo"), [this] { save(); });
  // This second callback is the one dialogSaveAndAddAnother() runs; the one given to open() saves
  // a single item and closes the dialog.
  dialog_.setAnother([this] { _addAnother(); });
  emit dialogChanged();
}

void MyHomePageState::save() {
  const std::vector<TodoItem>* items = _items();
  if (items == nullptr) {
    closeDialog();
    return;
  }
  // Read before the next line empties the input text.
  const std::string text = oneLine(inputText_).toStdString();
  setInputText(QString());
  closeDialog();
  // The item will be appended, so the present size is its index, and undo deletes exactly that
  // position.
  const auto added = static_cast<std::int64_t>(items->size());
  _push(
      tr("Add to-do"), [this, text] { _appendItem(text); }, [this, added] { _deleteItem(added); });
}

void MyHomePageState::_appendItem(const std::string& text) {
  std::vector<TodoItem>* items = _items();
  if (items == nullptr) return;
  // The item changes below share this order: note the top before touching the list, change the
  // list, write the queues, then hand the old top to _afterItemsWritten().
  const std::int64_t previousTop = store_.top;
  const int row = static_cast<int>(items->size());
  // Qt requires the vector to change between the begin and end calls, with the rows announced
  // beforehand; otherwise attached views and proxy models lose step with the data.
  items_.beginInsertRows(QModelIndex(), row, row);
  items->push_back(TodoItem{text, false});
  items_.endInsertRows();
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::edit(qint64 i, const QString& text) {
  if (!_isItem(i)) return;
  setInputText(oneLine(text));
  // The closure keeps only the position. The text to save is taken from the input field when the
  // dialog is confirmed.
  _openDialog(DialogState::TextEdit, tr("Edit to-do"), tr("Sorvi"), [this, i] { editSave(i); });
}

void MyHomePageState::editSave(qint64 i) {
  const std::string text = oneLine(inputText_).toStdString();
  // Checked again because the list may have changed since the dialog opened. If the position is
  // gone, the dialog closes and nothing is pushed.
  if (!_isItem(i)) {
    closeDialog();
    return;
  }
  // A copy: the change overwrites the string in the list, and undo needs the old one.
  const std::string previous = (*_items())[static_cast<std::size_t>(i)].text;
  setInputText(QString());
  closeDialog();
  _pushTextChange(tr("Edit to-do"), text, previous,
                  [this, i](const std::string& text) { _setItemText(i, text); });
}

void MyHomePageState::_setItemText(std::int64_t i, const std::string& text) {
  if (!_isItem(i)) return;
  const std::int64_t previousTop = store_.top;
  (*_items())[static_cast<std::size_t>(i)].text = text;
  const QModelIndex changed = items_.index(static_cast<int>(i));
  // Naming the role tells views that only the text needs reading again.
  emit items_.dataChanged(changed, changed, {ItemListModel::ItemTextRole});
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::deleteItem(qint64 i) {
  if (!_isItem(i)) return;
  // Copied whole, so that undo restores the done flag along with the text, and the notice below
  // can still quote it.
  const TodoItem item = (*_items())[static_cast<std::size_t>(i)];
  _push(
      tr("Delete to-do"), [this, i] { _deleteItem(i); }, [this, i, item] { _insertItem(i, item); });
  _offerUndo(tr("Deleted \"%1\"").arg(QString::fromStdString(item.text)));
}

void MyHomePageState::_deleteItem(std::int64_t i) {
  if (!_isItem(i)) return;
  const std::int64_t previousTop = store_.top;
  std::vector<TodoItem>& items = *_items();
  items_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  items_.endRemoveRows();
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::_insertItem(std::int64_t i, const TodoItem& item) {
  std::vector<TodoItem>* items = _items();
  // `i` may equal the size, which appends; undoing the deletion of the last item needs that.
  if (items == nullptr || i < 0 || i > static_cast<std::int64_t>(items->size())) return;
  const std::int64_t previousTop = store_.top;
  items_.beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  items->insert(items->begin() + static_cast<std::ptrdiff_t>(i), item);
  items_.endInsertRows();
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::checkBoxChanged(qint64 i) {
  if (!_isItem(i)) return;
  // Read before the push and used for the label alone; _toggleItem() flips whatever state it
  // finds, so it serves as redo and undo.
  const bool done = (*_items())[static_cast<std::size_t>(i)].done;
  _push(
      done ? tr("Mark not done") : tr("Mark done"), [this, i] { _toggleItem(i); },
      [this, i] { _toggleItem(i); });
}

void MyHomePageState::_toggleItem(std::int64_t i) {
  if (!_isItem(i)) return;
  const std::int64_t previousTop = store_.top;
  TodoItem& item = (*_items())[static_cast<std::size_t>(i)];
  item.done = !item.done;
  const QModelIndex changed = items_.index(static_cast<int>(i));
  emit items_.dataChanged(changed, changed, {ItemListModel::IsDoneRole});
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::updateItemOrder(qint64 from, qint64 to) {
  const std::vector<TodoItem>* items = _items();
  if (items == nullptr) return;
  const auto count = static_cast<std::int64_t>(items->size());
  if (from < 0 || from >= count) return;
  const std::int64_t moved = finalPosition(from, to, count);
  // A drop that leaves the item in place is run directly, so undo gets no step that changes
  // nothing.
  if (moved == from) {
    _moveItem(from, to);
    return;
  }
  // _moveItem() takes a gap between rows, not a final index, so undo has to convert. To bring an
  // item from 1 back to 3 the gap must be 4, because the item's own removal shifts it down by one.
  _push(
      tr("Move to-do"), [this, from, to] { _moveItem(from, to); },
      [this, from, moved] { _moveItem(moved, dropPositionFor(moved, from)); });
}

void MyHomePageState::_moveItem(std::int64_t from, std::int64_t to) {
  std::vector<TodoItem>* items = _items();
  if (items == nullptr) return;
  const auto count = static_cast<std::int64_t>(items->size());
  if (from < 0 || from >= count) return;
  // A drop below the blank row reports one past it: the item goes to the
  // end, like a drop just above the blank row.
  to = std::clamp<std::int64_t>(to, 0, count);
  // The gaps `from` and `from + 1` lie on either side of the item, so neither moves it. Qt's
  // beginMoveRows() refuses both, and endMoveRows() must not follow a refused begin.
  const bool moves = to != from && to != from + 1;
  const std::int64_t previousTop = store_.top;
  if (moves) {
    // Qt counts the destination before the item is taken out, so it gets `to` ahead of the
    // decrement below.
    items_.beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                         static_cast<int>(to));
  }
  // From gap to final index: moving item 1 to gap 4 ends at 3, since the rows after it close up.
  // Moving upwards needs no correction.
  if (from < to) --to;
  moveElement(*items, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  if (moves) items_.endMoveRows();
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::moveToQueue(qint64 i, qint64 queue) {
  if (!_isItem(i) || !_isQueue(queue) || queue == selectedQueue_) return;
  const std::int64_t from = selectedQueue_;
  const QString text = QString::fromStdString((*_items())[static_cast<std::size_t>(i)].text);
  // The end of the target queue before the move, which is also where undo finds the item.
  const auto at = static_cast<std::int64_t>(store_.queues[static_cast<std::size_t>(queue)].items.size());
  _push(
      tr("Move to-do to queue"), [this, from, i, queue, at] { _transferItem(from, i, queue, at); },
      [this, from, i, queue, at] { _transferItem(queue, at, from, i); });
  _offerUndo(tr("Moved \"%1\" to \"%2\"").arg(text, queueName(queue)));
}

void MyHomePageState::_transferItem(std::int64_t from, std::int64_t i, std::int64_t to, std::int64_t at) {
  // With one queue in both roles, the removal would shift the positions checked below, so it is
  // refused.
  if (!_isQueue(from) || !_isQueue(to) || from == to) return;
  std::vector<TodoItem>& source = store_.queues[static_cast<std::size_t>(from)].items;
  std::vector<TodoItem>& target = store_.queues[static_cast<std::size_t>(to)].items;
  if (i < 0 || i >= static_cast<std::int64_t>(source.size()) || at < 0 ||
      at > static_cast<std::int64_t>(target.size())) {
    return;
  }
  const std::int64_t previousTop = store_.top;
  // Only the shown queue has rows to tell of.
  const bool sourceShown = from == selectedQueue_;
  // The queues differ, so at most one of these flags is true, and the model sees either a removal
  // or an insertion, or nothing when neither queue is shown.
  const bool targetShown = to == selectedQueue_;
  if (sourceShown) items_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  // Moved out before the erase, which destroys the element left in the vector.
  TodoItem item = std::move(source[static_cast<std::size_t>(i)]);
  source.erase(source.begin() + static_cast<std::ptrdiff_t>(i));
  if (sourceShown) items_.endRemoveRows();
  if (targetShown) items_.beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  if (targetShown) items_.endInsertRows();
  // Both queues are in the one stored list: one write stores the move.
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::_removeItems(std::int64_t queue, const PlacedItems& placed) {
  if (!_isQueue(queue)) return;
  std::vector<TodoItem>& items = store_.queues[static_cast<std::size_t>(queue)].items;
  const bool shown = queue == selectedQueue_;
  const std::int64_t previousTop = store_.top;
  // From the last, so that the positions before it stay as they are.
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    const std::int64_t at = it->first;
    // A position that no longer exists is skipped without stopping the rest.
    if (at < 0 || at >= static_cast<std::int64_t>(items.size())) continue;
    if (shown) items_.beginRemoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
    if (shown) items_.endRemoveRows();
  }
  // Written once after the loop, however many items were removed.
  _writeQueues();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::_insertItems(std::int64_t queue, const PlacedItems& placed) {
  if (!_isQueue(queue)) return;
  std::vector<TodoItem>& items = store_.queues[static_cast<std::size_t>(queue)].items;
  const bool shown = queue == selectedQueue_;
  const std::int64_t previousTop = store_.top;
  // From the first, so that each lands where it was.
  for (const auto& [at, item] : placed) {
    // Position and size may be equal, which appends. Since `placed` ascends, each insertion
    // extends the range for the next: 3 and then 4 both fit a list of three.
    if (at < 0 || at > static_cast<std::int64_t>(items.size())) continue;
    if (shown) items_.beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    if (shown) items_.endInsertRows();
  }
  _writeQueues();
  _afterItemsWritten(previousTop);
}

}  // namespace todo
