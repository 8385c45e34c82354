// The queue operations of the home screen's state: add, choose, rename,
// delete and reorder queues, each as an undoable command.

#include <algorithm>
#include <utility>

#include "pages/home.h"
#include "pages/state_command.h"
#include "pages/text_lines.h"

namespace todo {

// The dialog receives saveQueue as its action; no queue is added before that runs.
void MyHomePageState::newQueue() {
  _openDialog(DialogState::TextInput, tr("New queue"), tr("Queue"), [this] { saveQueue(); });
}

void MyHomePageState::saveQueue() {
  // Read before the field is cleared below. The closure keeps its own copy, so a redo does not
  // depend on what the field holds by then.
  const std::string name = oneLine(inputText_).toStdString();
  const std::int64_t previous = selectedQueue_;
  setInputText(QString());
  closeDialog();
  // The position the new queue will get: with three queues it is 3, which is what the undo closure
  // removes.
  const auto added = static_cast<std::int64_t>(store_.queues.size());
  _push(
      tr("Add queue"), [this, name] { _appendQueue(name); },
      [this, added, previous] { _removeQueue(added, previous); });
}

void MyHomePageState::_appendQueue(const std::string& name) {
  const int row = static_cast<int>(store_.queues.size());
  // Qt wants the first and last new row before the vector grows; for one appended queue both are
  // the old size.
  queues_.beginInsertRows(QModelIndex(), row, row);
  store_.queues.push_back(TodoQueue{name, {}});
  queues_.endInsertRows();
  _writeQueues();
  // The new queue becomes current, so all item rows are replaced, and the reset must begin before
  // the selection changes.
  items_.beginResetModel();
  _makeCurrent(static_cast<std::int64_t>(store_.queues.size()) - 1);
  items_.endResetModel();
}

void MyHomePageState::changeQueue(qint64 i) {
  if (!_isQueue(i)) return;
  const std::int64_t previous = selectedQueue_;
  // Choosing the queue already shown writes "QUEUE" again but is no change
  // worth undoing.
  if (i == previous) {
    _chooseQueue(i);
    return;
  }
  // `previous` may be -1, for no current queue, which _chooseQueue lets through.
  _push(
      tr("Choose queue"), [this, i] { _chooseQueue(i); }, [this, previous] { _chooseQueue(previous); });
}

void MyHomePageState::_chooseQueue(std::int64_t i) {
  if (i != -1 && !_isQueue(i)) return;
  // Fixed before _makeCurrent changes the selection, so that the begin and end of the reset are
  // either both called or both left out.
  const bool other = i != selectedQueue_;
  if (other) items_.beginResetModel();
  _makeCurrent(i);
  if (other) items_.endResetModel();
}

void MyHomePageState::editQueue(qint64 i, const QString& name) {
  if (!_isQueue(i)) return;
  setInputText(oneLine(name));
  // Only the position is captured; editQueueSave checks it again and takes the old name from the
  // store at that time.
  _openDialog(DialogState::TextEdit, tr("Rename queue"), tr("Queue"), [this, i] { editQueueSave(i); });
}

void MyHomePageState::editQueueSave(qint64 i) {
  if (!_isQueue(i)) return;
  const std::string name = oneLine(inputText_).toStdString();
  // A copy, since the store's string is overwritten by the rename and undoing needs the old one.
  const std::string previous = store_.queues[static_cast<std::size_t>(i)].name;
  setInputText(QString());
  closeDialog();
  _pushTextChange(tr("Rename queue"), name, previous,
                  [this, i](const std::string& text) { _renameQueue(i, text); });
}

void MyHomePageState::_renameQueue(std::int64_t i, const std::string& name) {
  if (!_isQueue(i)) return;
  store_.queues[static_cast<std::size_t>(i)].name = name;
  const QModelIndex changed = queues_.index(static_cast<int>(i));
  emit queues_.dataChanged(changed, changed, {QueueListModel::QueueNameRole});
  _writeQueues();
  // The row signal above covers the list; the current queue's name has a signal of its own, needed
  // only when that queue was renamed.
  if (i == selectedQueue_) emit currentQueueNameChanged();
}

void MyHomePageState::deleteQueueConfirm(qint64 i) {
  if (!_isQueue(i)) return;
  const TodoQueue& queue = store_.queues[static_cast<std::size_t>(i)];
  // A queue's name can be empty, and quoting it would leave a bare pair of quotes in the sentence.
  const QString name =
      queue.name.empty() ? tr("This queue") : tr("\"%1\"").arg(QString::fromStdString(queue.name));
  // Done items count too, since they go with the queue.
  const std::size_t count = queue.items.size();
  if (count == 0) {
    dialog_.setDetail(tr("%1 has no to-dos.").arg(name));
  } else if (count == 1) {
    dialog_.setDetail(tr("%1 and its one to-do will be deleted.").arg(name));
  } else {
    dialog_.setDetail(tr("%1 and its %2 to-dos will be deleted.").arg(name).arg(count));
  }
  _openDialog(DialogState::Confirmation, tr("Delete queue"), QString(), [this, i] { deleteQueue(i); });
}

void MyHomePageState::deleteQueue(qint64 i) {
  if (!_isQueue(i)) return;
  // The undo closure needs its own copy of the queue with its items, because _deleteQueue erases
  // the store's element.
  const TodoQueue queue = store_.queues[static_cast<std::size_t>(i)];
  const std::int64_t previous = selectedQueue_;
  _push(
      tr("Delete queue"), [this, i] { _deleteQueue(i); },
      [this, i, queue, previous] { _insertQueue(i, queue, previous); });
  _offerUndo(tr("Deleted \"%1\"").arg(QString::fromStdString(queue.name)));
}

void MyHomePageState::_deleteQueue(std::int64_t i) {
  if (!_isQueue(i)) return;
  const std::int64_t selected = selectedQueue_;
  // Decided before the selection is adjusted, so that the begin and end of the reset match.
  // Deleting a queue that is not shown leaves the item rows untouched.
  const bool shownQueueGoes = selected == i;
  if (shownQueueGoes) items_.beginResetModel();
  queues_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  store_.queues.erase(store_.queues.begin() + static_cast<std::ptrdiff_t>(i));
  // Until the selection is adjusted below, it may point past the list or at
  // another queue; nothing reads it in between.
  if (selected > i) selectedQueue_ = selected - 1;
  queues_.endRemoveRows();

  if (selected > i) {
    // The same queue stays current, one position further up.
    _makeCurrent(selected - 1);
  } else if (shownQueueGoes) {
    // The queue before it; when it was the first, the one that took its
    // place; none when no queue is left.
    std::int64_t next = i > 0 ? i - 1 : 0;
    if (store_.queues.empty()) next = -1;
    selectedQueue_ = next;
    _makeCurrent(next);
  }
  if (shownQueueGoes) items_.endResetModel();
  // _writeQueues can change store_.top, so the old value is kept and topChanged is sent only when
  // the two differ.
  const std::int64_t previousTop = store_.top;
  _writeQueues();
  if (store_.top != previousTop) emit topChanged();
}

void MyHomePageState::_insertQueue(std::int64_t i, const TodoQueue& queue, std::int64_t current) {
  const auto count = static_cast<std::int64_t>(store_.queues.size());
  // `i` equal to the count is valid: it puts back a queue that was last.
  if (i < 0 || i > count) return;
  items_.beginResetModel();
  queues_.beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  store_.queues.insert(store_.queues.begin() + static_cast<std::ptrdiff_t>(i), queue);
  // The shown queue keeps its place in the list until it is set below.
  if (selectedQueue_ >= i) ++selectedQueue_;
  queues_.endInsertRows();
  _writeQueues();
  // `current` was recorded before the deletion, so it fits the list again now that the queue is
  // back. If 1 of three queues was deleted while 2 was current, the selection fell to 1, rose to 2
  // above, and is set to the recorded 2 here.
  _makeCurrent(current);
  items_.endResetModel();
}

void MyHomePageState::_removeQueue(std::int64_t i, std::int64_t current) {
  if (!_isQueue(i)) return;
  items_.beginResetModel();
  queues_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  store_.queues.erase(store_.queues.begin() + static_cast<std::ptrdiff_t>(i));
  // Nothing reads the selection until it is set below.
  selectedQueue_ = _isQueue(current) ? current : -1;
  queues_.endRemoveRows();
  _writeQueues();
  _makeCurrent(selectedQueue_);
  items_.endResetModel();
}

void MyHomePageState::updateQueueOrder(qint64 from, qint64 to) {
  const auto count = static_cast<std::int64_t>(store_.queues.size());
  if (from < 0 || from >= count) return;
  const std::int64_t previous = selectedQueue_;
  const std::int64_t moved = finalPosition(from, to, count);
  // Only a current queue dropped in place skips the undo entry; any other queue becomes current
  // through the drop, which is a change.
  if (moved == from && from == previous) {
    _moveQueue(from, to);
    return;
  }
  _push(
      tr("Move queue"), [this, from, to] { _moveQueue(from, to); },
      [this, from, moved, previous] {
        // The queue goes back first, because `previous` counts in the old order and _moveQueue
        // makes the moved queue current. dropPositionFor turns the old index into the drop
        // position _moveQueue expects.
        _moveQueue(moved, dropPositionFor(moved, from));
        _chooseQueue(previous);
      });
}

void MyHomePageState::_moveQueue(std::int64_t from, std::int64_t to) {
  const auto count = static_cast<std::int64_t>(store_.queues.size());
  if (from < 0 || from >= count) return;
  to = std::clamp<std::int64_t>(to, 0, count);
  // Drop positions `from` and `from + 1` lie just above and just below the queue and leave it in
  // place. Qt refuses such a move, so the begin and end calls are both skipped.
  const bool moves = to != from && to != from + 1;
  const bool otherQueueShown = from != selectedQueue_;
  // Qt gets the drop position in the old numbering, while `to` becomes the final index: moving 1
  // to drop 3 reports 3 and ends at 2.
  const std::int64_t reported = to;
  if (from < to) --to;

  if (otherQueueShown) items_.beginResetModel();
  // "QUEUE" is written before the list, as the moved queue's new position.
  if (moves) {
    queues_.beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                          static_cast<int>(reported));
  }
  // Both are set before endMoveRows, since QueueListModel::data reads store_.currentQueue when
  // views ask for the current mark.
  selectedQueue_ = to;
  store_.currentQueue = to;
  moveElement(store_.queues, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  if (moves) queues_.endMoveRows();
  _makeCurrent(to);
  if (otherQueueShown) items_.endResetModel();
  const std::int64_t previousTop = store_.top;
  _writeQueues();
  if (store_.top != previousTop) emit topChanged();
}

void MyHomePageState::clearDone(qint64 i) {
  if (!_isQueue(i)) return;
  const TodoQueue& queue = store_.queues[static_cast<std::size_t>(i)];
  // Each entry pairs a done item's position before clearing with a copy of it, in ascending order.
  // For open A, done B, open C, done D that is 1 with B and 3 with D, enough for undoing to put
  // them back.
  PlacedItems done;
  for (std::size_t at = 0; at < queue.items.size(); ++at) {
    if (queue.items[at].done) done.emplace_back(static_cast<std::int64_t>(at), queue.items[at]);
  }
  // With nothing done there is no change, so neither an undo entry nor an offer is made.
  if (done.empty()) return;
  // Taken before the push, as `queue` refers into the store that the change works on.
  const QString name = QString::fromStdString(queue.name);
  _push(
      tr("Clear done"), [this, i, done] { _removeItems(i, done); },
      [this, i, done] { _insertItems(i, done); });
  // The two-argument arg() fills both places in one pass, so a "%2" within the name is not
  // replaced; it takes strings, hence QString::number.
  _offerUndo(done.size() == 1
                 ? tr("Cleared one done to-do from \"%1\"").arg(name)
                 : tr("Cleared %1 done to-dos from \"%2\"").arg(QString::number(done.size()), name));
}

}  // namespace todo
