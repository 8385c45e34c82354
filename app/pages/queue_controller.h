#pragma once

// The queue operations of the home screen: add, choose, rename, delete and
// reorder queues, each as an undoable change. Positions that name no queue
// change nothing.
//
// Because choosing a queue is a change too, the queue an item change acted
// on is current again whenever that change is undone or redone.

#include <QObject>

#include <cstdint>
#include <string>

#include "data/data_base.h"

namespace todo {

class HomeRows;
class UndoStack;

class QueueController : public QObject {
  Q_OBJECT

 public:
  QueueController(HomeRows& rows, UndoStack& undo, QObject* parent = nullptr);

  // Appends a queue without items and makes it current.
  void add(const std::string& name);
  // Makes queue i current. Choosing the queue already shown writes "QUEUE"
  // again but is no change worth undoing.
  void choose(std::int64_t i);
  void rename(std::int64_t i, const std::string& name);
  // Deletes queue i with its items. When it was current, the queue before
  // it is current afterwards; when it was the first, the one that took its
  // place; none when no queue is left.
  void remove(std::int64_t i);
  // Moves queue `from` to the drop position `to` and makes it current.
  void move(std::int64_t from, std::int64_t to);

 private:
  void _append(const std::string& name);
  void _choose(std::int64_t i);
  void _delete(std::int64_t i);
  void _move(std::int64_t from, std::int64_t to);
  // Put a queue back at `i`, or take queue `i` away, and make `current`
  // current.
  void _insert(std::int64_t i, const TodoQueue& queue, std::int64_t current);
  void _remove(std::int64_t i, std::int64_t current);

  HomeRows& rows_;
  UndoStack& undo_;
};

}  // namespace todo
