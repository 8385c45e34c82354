/*
 * Turns each item operation into a pair of closures, redo and undo, pushed on the undo stack. The
 * public methods check the positions and capture whatever the undo needs, such as an item's text
 * or its old place; the private ones do the work inside HomeRows::changeItems(), which writes the
 * queues and refreshes the lists. They check their positions again, because they run later,
 * against the list as it is then.
 */
#include "pages/item_controller.h"

#include "pages/home_rows.h"
#include "pages/state_command.h"
#include "pages/undo_stack.h"

namespace todo {

ItemController::ItemController(HomeRows& rows, UndoStack& undo, QObject* parent)
    : QObject(parent),
      rows_(rows),
      undo_(undo) {}

// Does no range check: callers test isItem(i) first. The reference points into the shown list, so
// copy what must outlive a change of it.
const TodoItem& ItemController::_item(std::int64_t i) const {
  return (*rows_.items().shown())[static_cast<std::size_t>(i)];
}

void ItemController::add(const std::string& text) {
  const std::vector<TodoItem>* items = rows_.items().shown();
  if (items == nullptr) return;
  // The size before the push is the index the new item will get: with three items it lands at 3,
  // and undo removes position 3.
  const auto added = static_cast<std::int64_t>(items->size());
  undo_.push(
      tr("add %1").arg(UndoStack::quoted(text)), [this, text] { _append(text); },
      [this, added] { _remove(added); });
}

void ItemController::_append(const std::string& text) {
  const std::vector<TodoItem>* items = rows_.items().shown();
  if (items == nullptr) return;
  const auto at = static_cast<std::int64_t>(items->size());
  rows_.changeItems([this, at, &text] { rows_.items().insert(rows_.current(), at, TodoItem{text, false}); });
}

void ItemController::addAll(const std::vector<std::string>& texts, const QString& label) {
  const std::vector<TodoItem>* items = rows_.items().shown();
  if (items == nullptr || texts.empty()) return;
  const std::int64_t queue = rows_.current();
  PlacedItems placed;
  // Positions count on from the current end: two texts added to a queue of three get 3 and 4,
  // already in the ascending order that _insertItems() and _removeItems() rely on.
  auto at = static_cast<std::int64_t>(items->size());
  for (const std::string& text : texts) placed.emplace_back(at++, TodoItem{text, false});
  undo_.push(
      label, [this, queue, placed] { _insertItems(queue, placed); },
      [this, queue, placed] { _removeItems(queue, placed); });
}

void ItemController::edit(std::int64_t i, const std::string& text) {
  if (!rows_.items().isItem(i)) return;
  // One setter serves both directions, given the new text or the old one.
  undo_.pushSet(tr("edit %1").arg(UndoStack::quoted(_item(i).text)), text, _item(i).text,
                [this, i](const std::string& value) { _setText(i, value); });
}

void ItemController::_setText(std::int64_t i, const std::string& text) {
  if (!rows_.items().isItem(i)) return;
  rows_.changeItems([this, i, &text] { rows_.items().setText(i, text); });
}

void ItemController::remove(std::int64_t i) {
  if (!rows_.items().isItem(i)) return;
  // A copy, because undo must put back the text and the done flag after the item has left the
  // list.
  const TodoItem item = _item(i);
  undo_.push(
      tr("delete %1").arg(UndoStack::quoted(item.text)), [this, i] { _remove(i); },
      [this, i, item] { _insert(i, item); });
  undo_.offer(tr("Deleted \"%1\"").arg(QString::fromStdString(item.text)));
}

void ItemController::_remove(std::int64_t i) {
  if (!rows_.items().isItem(i)) return;
  rows_.changeItems([this, i] { rows_.items().take(rows_.current(), i); });
}

void ItemController::_insert(std::int64_t i, const TodoItem& item) {
  const std::vector<TodoItem>* items = rows_.items().shown();
  // An index equal to the size is allowed: undoing the deletion of the last item inserts at the
  // end.
  if (items == nullptr || i < 0 || i > static_cast<std::int64_t>(items->size())) return;
  rows_.changeItems([this, i, &item] { rows_.items().insert(rows_.current(), i, item); });
}

void ItemController::toggle(std::int64_t i) {
  if (!rows_.items().isItem(i)) return;
  // Flipping the flag is its own inverse, so redo and undo are the same call. Only the label
  // depends on the state before the change.
  undo_.push((_item(i).done ? tr("uncheck %1") : tr("check off %1")).arg(UndoStack::quoted(_item(i).text)),
             [this, i] { _toggle(i); }, [this, i] { _toggle(i); });
}

void ItemController::_toggle(std::int64_t i) {
  if (!rows_.items().isItem(i)) return;
  rows_.changeItems([this, i] { rows_.items().setDone(i, !_item(i).done); });
}

void ItemController::move(std::int64_t from, std::int64_t to) {
  const std::vector<TodoItem>* items = rows_.items().shown();
  if (items == nullptr) return;
  const auto count = static_cast<std::int64_t>(items->size());
  if (from < 0 || from >= count) return;
  const std::int64_t moved = finalPosition(from, to, count);
  // An item dropped back on its own place leaves nothing to undo, so this runs without an entry on
  // the stack.
  if (moved == from) {
    _move(from, to);
    return;
  }
  undo_.push(
      tr("move %1").arg(UndoStack::quoted((*items)[static_cast<std::size_t>(from)].text)),
      [this, from, to] { _move(from, to); },
      [this, from, moved] { _move(moved, dropPositionFor(moved, from)); });
}

void ItemController::_move(std::int64_t from, std::int64_t to) {
  if (!rows_.items().isItem(from)) return;
  rows_.changeItems([this, from, to] { rows_.items().move(from, to); });
}

void ItemController::moveToQueue(std::int64_t i, std::int64_t queue) {
  const std::int64_t from = rows_.current();
  if (!rows_.items().isItem(i) || !rows_.queues().isQueue(queue) || queue == from) return;
  // Copied before the push, since position i no longer names this item once it has moved.
  const QString text = QString::fromStdString(_item(i).text);
  // The target's size before the move: in a queue of two the item lands at 2, and undo fetches it
  // from there.
  const auto at = static_cast<std::int64_t>(rows_.items().itemsOf(queue)->size());
  const std::string& queueName = rows_.store().queues[static_cast<std::size_t>(queue)].name;
  undo_.push(
      tr("move %1 to %2").arg(UndoStack::quoted(_item(i).text), UndoStack::quoted(queueName)),
      [this, from, i, queue, at] { _transfer(from, i, queue, at); },
      [this, from, i, queue, at] { _transfer(queue, at, from, i); });
  const QString name = QString::fromStdString(queueName);
  undo_.offer(tr("Moved \"%1\" to \"%2\"").arg(text, name));
}

// Undo calls this with the two queues and the two positions swapped, so one routine serves both
// directions.
void ItemController::_transfer(std::int64_t from, std::int64_t i, std::int64_t to, std::int64_t at) {
  const std::vector<TodoItem>* source = rows_.items().itemsOf(from);
  const std::vector<TodoItem>* target = rows_.items().itemsOf(to);
  // The same queue twice is refused: taking the item out would shorten the list that `at` was
  // checked against.
  if (source == nullptr || target == nullptr || from == to) return;
  if (i < 0 || i >= static_cast<std::int64_t>(source->size()) || at < 0 ||
      at > static_cast<std::int64_t>(target->size())) {
    return;
  }
  // Both queues are in the one stored list: one write stores the move.
  rows_.changeItems([this, from, i, to, at] {
    ItemListModel& items = rows_.items();
    items.insert(to, at, items.take(from, i));
  });
}

void ItemController::clearDone(std::int64_t queue) {
  const std::vector<TodoItem>* items = rows_.items().itemsOf(queue);
  if (items == nullptr) return;
  PlacedItems done;
  for (std::size_t at = 0; at < items->size(); ++at) {
    // Scanning upwards keeps the pairs in ascending order. With A done, B open and C done it
    // records 0 and 2; removal takes 2, then 0, and undo inserts at 0, then 2, giving A, B, C
    // again.
    if ((*items)[at].done) done.emplace_back(static_cast<std::int64_t>(at), (*items)[at]);
  }
  if (done.empty()) return;
  const QString name = QString::fromStdString(rows_.store().queues[static_cast<std::size_t>(queue)].name);
  undo_.push(
      tr("clear done in %1").arg(UndoStack::quoted(name)), [this, queue, done] { _removeItems(queue, done); },
      [this, queue, done] { _insertItems(queue, done); });
  undo_.offer(done.size() == 1
                  ? tr("Cleared one done to-do from \"%1\"").arg(name)
                  : tr("Cleared %1 done to-dos from \"%2\"").arg(QString::number(done.size()), name));
}

void ItemController::_removeItems(std::int64_t queue, const PlacedItems& placed) {
  const std::vector<TodoItem>* items = rows_.items().itemsOf(queue);
  if (items == nullptr) return;
  rows_.changeItems([this, queue, items, &placed] {
    // From the last, so that the positions before it stay as they are.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      const std::int64_t at = it->first;
      // The size is read anew for each item, as every removal shortens the list. A position
      // outside it is skipped and the others still go.
      if (at >= 0 && at < static_cast<std::int64_t>(items->size())) rows_.items().take(queue, at);
    }
  });
}

void ItemController::_insertItems(std::int64_t queue, const PlacedItems& placed) {
  const std::vector<TodoItem>* items = rows_.items().itemsOf(queue);
  if (items == nullptr) return;
  rows_.changeItems([this, queue, items, &placed] {
    // From the first, so that each lands where it was.
    for (const auto& [at, item] : placed) {
      // Each insertion makes room for the next: restoring 3 and 4 to a list of three passes as 3
      // <= 3, then 4 <= 4. In the opposite order 4 would be skipped.
      if (at >= 0 && at <= static_cast<std::int64_t>(items->size())) rows_.items().insert(queue, at, item);
    }
  });
}

}  // namespace todo
