#pragma once

// The item operations of the home screen: add, edit, delete, check and
// reorder the current queue's items, move one to another queue and clear a
// queue's done items, each as an undoable change. Positions that name no
// item change nothing.
//
// Each operation pushes a change whose redo and undo run the private
// operations below; those act on the queue current when they run, which
// the undo stack's order makes the queue they first acted on.

#include <QObject>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/data_base.h"

namespace todo {

class HomeRows;
class UndoStack;

class ItemController : public QObject {
  Q_OBJECT

 public:
  ItemController(HomeRows& rows, UndoStack& undo, QObject* parent = nullptr);

  // Appends a to-do, not done, to the current queue.
  void add(const std::string& text);
  // Appends one to-do per text, in order, to the current queue as one
  // change, `label`.
  void addAll(const std::vector<std::string>& texts, const QString& label);
  void edit(std::int64_t i, const std::string& text);
  void remove(std::int64_t i);
  void toggle(std::int64_t i);
  // Moves item `from` to the drop position `to`.
  void move(std::int64_t from, std::int64_t to);
  // Moves item i to the end of queue `queue`, another queue than the
  // current one, which stays current.
  void moveToQueue(std::int64_t i, std::int64_t queue);
  // Removes every done item of queue `queue` in one step; nothing when
  // none is done.
  void clearDone(std::int64_t queue);

 private:
  // Items of a queue with the positions they have (or are to have) in it,
  // in ascending order of position.
  using PlacedItems = std::vector<std::pair<std::int64_t, TodoItem>>;

  void _append(const std::string& text);
  void _setText(std::int64_t i, const std::string& text);
  void _remove(std::int64_t i);
  void _insert(std::int64_t i, const TodoItem& item);
  void _toggle(std::int64_t i);
  void _move(std::int64_t from, std::int64_t to);
  // Takes item i out of queue `from` and inserts it at `at` in queue `to`.
  void _transfer(std::int64_t from, std::int64_t i, std::int64_t to, std::int64_t at);
  // Takes the items at the positions of `placed` out of queue `queue`, and
  // puts them back.
  void _removeItems(std::int64_t queue, const PlacedItems& placed);
  void _insertItems(std::int64_t queue, const PlacedItems& placed);

  const TodoItem& _item(std::int64_t i) const;

  HomeRows& rows_;
  UndoStack& undo_;
};

}  // namespace todo
