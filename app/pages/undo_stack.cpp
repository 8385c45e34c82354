/*
 * Wraps a QUndoStack whose commands are pairs of closures, and keeps a notice beside it. Push,
 * undo and redo clear the notice before the stack runs anything, so a caller must offer a notice
 * after pushing its change, not before.
 */
#include "pages/undo_stack.h"

#include <utility>

#include "pages/state_command.h"

namespace todo {

UndoStack::UndoStack(QObject* parent) : QObject(parent) {
  // QUndoStack accepts a limit only while it is empty, so this comes before any push.
  stack_.setUndoLimit(kLimit);
  connect(&stack_, &QUndoStack::canUndoChanged, this, &UndoStack::stateChanged);
  connect(&stack_, &QUndoStack::canRedoChanged, this, &UndoStack::stateChanged);
}

void UndoStack::undo() {
  if (!stack_.canUndo()) return;
  clearNotice();
  stack_.undo();
}

void UndoStack::redo() {
  if (!stack_.canRedo()) return;
  clearNotice();
  stack_.redo();
}

void UndoStack::push(const QString& text, std::function<void()> redo, std::function<void()> undo) {
  clearNotice();
  // The stack takes ownership of the command and calls its redo at once, which is what makes the
  // change.
  stack_.push(new StateCommand(text, std::move(redo), std::move(undo)));
}

void UndoStack::pushSet(const QString& text, const std::string& value, const std::string& previous,
                        const std::function<void(const std::string&)>& set) {
  // Changes that leave the data as it was are written, as the gesture
  // asks, but not offered for undoing: an undo that shows nothing would
  // look broken.
  if (value == previous) {
    set(value);
    return;
  }
  push(
      text, [set, value] { set(value); }, [set, previous] { set(previous); });
}

void UndoStack::offer(const QString& notice) {
  notice_ = notice;
  emit noticeChanged();
}

void UndoStack::clearNotice() {
  if (notice_.isEmpty()) return;
  notice_.clear();
  emit noticeChanged();
}

QString UndoStack::quoted(const QString& text) {
  constexpr qsizetype kLongest = 40;
  QString shown = text;
  // A text of 41 characters keeps its first 39 and gains the ellipsis, 40 in all; trimming avoids
  // a space before the ellipsis.
  if (shown.size() > kLongest) shown = shown.left(kLongest - 1).trimmed() + QChar(0x2026);
  return QChar(0x201C) + shown + QChar(0x201D);
}

}  // namespace todo
