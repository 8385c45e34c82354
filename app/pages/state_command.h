#pragma once

// The undo stack's one kind of command, and the arithmetic of drop
// positions that moves and their undos share.

#include <QString>
#include <QUndoCommand>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace todo {

// One change: what to run to make it and what to run to take it back.
class StateCommand : public QUndoCommand {
 public:
  StateCommand(const QString& text, std::function<void()> redo, std::function<void()> undo)
      : QUndoCommand(text),
        redo_(std::move(redo)),
        undo_(std::move(undo)) {}

  void redo() override { redo_(); }
  void undo() override { undo_(); }

 private:
  std::function<void()> redo_;
  std::function<void()> undo_;
};

// Moves element `from` so that it ends up at `to`, both positions counted
// once the element has been taken out.
template <typename T>
void moveElement(std::vector<T>& elements, std::size_t from, std::size_t to) {
  T moved = std::move(elements[from]);
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(from));
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

// The reported drop position that moves element `at` back to `position`,
// both counted once the element has been taken out.
inline std::int64_t dropPositionFor(std::int64_t at, std::int64_t position) {
  return at < position ? position + 1 : position;
}

// Where element `from` ends up after a drop reported at `to` in a list of
// `count` elements.
inline std::int64_t finalPosition(std::int64_t from, std::int64_t to, std::int64_t count) {
  to = std::clamp<std::int64_t>(to, 0, count);
  return from < to ? to - 1 : to;
}

}  // namespace todo
