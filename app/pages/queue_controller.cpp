/*
 * Turns each queue operation into one closure that does it and one that reverses it, and hands
 * both to the undo stack. The public methods capture what the reversal needs; the private ones
 * change the rows, write the list and set the current queue, checking positions again because the
 * list may differ by then. Steps that switch the shown queue run inside the item model's
 * replaceRows. Recorded positions count in the list as it stood at the change.
 */
#include "pages/queue_controller.h"

#include <algorithm>

#include "pages/home_rows.h"
#include "pages/state_command.h"
#include "pages/undo_stack.h"

namespace todo {

QueueController::QueueController(HomeRows& rows, UndoStack& undo, QObject* parent)
    : QObject(parent),
      rows_(rows),
      undo_(undo) {}

void QueueController::add(const std::string& name) {
  const std::int64_t previous = rows_.current();
  // The size before the append is the new queue's position: with two queues it is 2, and undoing
  // removes 2.
  const auto added = static_cast<std::int64_t>(rows_.store().queues.size());
  undo_.push(
      tr("add queue %1").arg(UndoStack::quoted(name)), [this, name] { _append(name); },
      [this, added, previous] { _remove(added, previous); });
}

void QueueController::_append(const std::string& name) {
  const auto added = static_cast<std::int64_t>(rows_.store().queues.size());
  rows_.queues().insert(added, TodoQueue{name, {}});
  rows_.writeQueues();
  // `added` names a queue only after the insert above.
  rows_.items().replaceRows([this, added] { rows_.makeCurrent(added); });
}

void QueueController::choose(std::int64_t i) {
  if (!rows_.queues().isQueue(i)) return;
  const std::int64_t previous = rows_.current();
  if (i == previous) {
    _choose(i);
    return;
  }
  // `previous` is -1 when no queue was current; _choose accepts that, so undoing can return to
  // none.
  undo_.push(
      tr("choose queue %1").arg(UndoStack::quoted(rows_.store().queues[static_cast<std::size_t>(i)].name)),
      [this, i] { _choose(i); }, [this, previous] { _choose(previous); });
}

void QueueController::_choose(std::int64_t i) {
  if (i != -1 && !rows_.queues().isQueue(i)) return;
  // The shown rows stay the same here, so views are spared a reset.
  if (i == rows_.current()) {
    rows_.makeCurrent(i);
  } else {
    rows_.items().replaceRows([this, i] { rows_.makeCurrent(i); });
  }
}

void QueueController::rename(std::int64_t i, const std::string& name) {
  if (!rows_.queues().isQueue(i)) return;
  undo_.pushSet(
      tr("rename queue %1").arg(UndoStack::quoted(rows_.store().queues[static_cast<std::size_t>(i)].name)),
      name, rows_.store().queues[static_cast<std::size_t>(i)].name, [this, i](const std::string& value) {
        if (rows_.queues().isQueue(i)) rows_.renameQueue(i, value);
      });
}

void QueueController::remove(std::int64_t i) {
  if (!rows_.queues().isQueue(i)) return;
  // A copy, because undoing must restore the queue and its items after they have left the store.
  const TodoQueue queue = rows_.store().queues[static_cast<std::size_t>(i)];
  const std::int64_t previous = rows_.current();
  undo_.push(
      tr("delete queue %1").arg(UndoStack::quoted(queue.name)), [this, i] { _delete(i); },
      [this, i, queue, previous] { _insert(i, queue, previous); });
  undo_.offer(tr("Deleted \"%1\"").arg(QString::fromStdString(queue.name)));
}

void QueueController::_delete(std::int64_t i) {
  if (!rows_.queues().isQueue(i)) return;
  const std::int64_t selected = rows_.current();
  if (selected != i) {
    // The same queue stays current, at the position it has now.
    rows_.queues().take(i);
    if (selected > i) rows_.makeCurrent(rows_.current());
  } else {
    rows_.items().replaceRows([this, i] {
      rows_.queues().take(i);
      const bool left = !rows_.store().queues.empty();
      // Deleting 2 selects 1; deleting 0 selects 0, by then the following queue.
      rows_.makeCurrent(left ? std::max<std::int64_t>(i - 1, 0) : -1);
    });
  }
  rows_.writeQueues();
}

void QueueController::_insert(std::int64_t i, const TodoQueue& queue, std::int64_t current) {
  const auto count = static_cast<std::int64_t>(rows_.store().queues.size());
  // `i` may equal the count: undoing the deletion of the last of three queues inserts at 2 into a
  // list of two.
  if (i < 0 || i > count) return;
  rows_.items().replaceRows([this, i, &queue, current] {
    rows_.queues().insert(i, queue);
    rows_.writeQueues();
    rows_.makeCurrent(current);
  });
}

void QueueController::_remove(std::int64_t i, std::int64_t current) {
  if (!rows_.queues().isQueue(i)) return;
  rows_.items().replaceRows([this, i, current] {
    rows_.queues().take(i);
    rows_.writeQueues();
    // Checked after the take, against the shortened list.
    rows_.makeCurrent(rows_.queues().isQueue(current) ? current : -1);
  });
}

void QueueController::move(std::int64_t from, std::int64_t to) {
  const auto count = static_cast<std::int64_t>(rows_.store().queues.size());
  if (from < 0 || from >= count) return;
  const std::int64_t previous = rows_.current();
  const std::int64_t moved = finalPosition(from, to, count);
  // Dropping the current queue in place leaves nothing to undo. Dropping another one in place
  // still makes it current, so that is recorded.
  if (moved == from && from == previous) {
    _move(from, to);
    return;
  }
  undo_.push(
      tr("move queue %1").arg(UndoStack::quoted(rows_.store().queues[static_cast<std::size_t>(from)].name)),
      [this, from, to] { _move(from, to); },
      [this, from, moved, previous] {
        // The order matters: `previous` counts in the list before the move, and _move leaves the
        // moved queue current. A queue moved from 0 to 2 goes back to 0 first, then `previous` is
        // chosen.
        _move(moved, dropPositionFor(moved, from));
        _choose(previous);
      });
}

void QueueController::_move(std::int64_t from, std::int64_t to) {
  if (!rows_.queues().isQueue(from)) return;
  // "QUEUE" is written before the list, as the moved queue's new position.
  const auto moveAndChoose = [this, from, to] { rows_.makeCurrent(rows_.queues().move(from, to)); };
  if (from == rows_.current()) {
    moveAndChoose();
  } else {
    rows_.items().replaceRows(moveAndChoose);
  }
  rows_.writeQueues();
}

}  // namespace todo
