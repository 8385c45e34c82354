#pragma once

// The user's changes, to be undone and redone, and the notice that offers
// the last delete for undoing.
//
// A change's redo runs the same operation as the gesture (so it stores the
// same bytes), and its undo runs the operation that puts the data back;
// both write through the store like any other change.

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <string>

namespace todo {

class UndoStack : public QObject {
  Q_OBJECT

 public:
  // How many changes can be undone, at the least.
  static constexpr int kLimit = 1000;

  explicit UndoStack(QObject* parent = nullptr);

  bool canUndo() const { return stack_.canUndo(); }
  bool canRedo() const { return stack_.canRedo(); }
  void undo();
  void redo();
  // What undo and redo would take back or make again ("Mark done"); empty
  // when nothing.
  QString undoText() const { return stack_.undoText(); }
  QString redoText() const { return stack_.redoText(); }

  // Runs `redo` now as an undoable change, `text`, whose undo is `undo`.
  void push(const QString& text, std::function<void()> redo, std::function<void()> undo);
  // A name or a to-do's text as a change's text shows it: in quotation
  // marks, cut after 40 characters so that the menu stays narrow.
  static QString quoted(const QString& text);
  static QString quoted(const std::string& text) { return quoted(QString::fromStdString(text)); }
  // Sets a name or text from `previous` to `value` through `set`, undoably.
  void pushSet(const QString& text, const std::string& value, const std::string& previous,
               const std::function<void(const std::string&)>& set);

  // What the last delete removed, offered for undoing; empty when none.
  // Any later change, undo or redo takes the offer back.
  QString notice() const { return notice_; }
  void offer(const QString& notice);
  void clearNotice();

 signals:
  // canUndo() or canRedo() may have changed.
  void stateChanged();
  void noticeChanged();

 private:
  QUndoStack stack_;
  QString notice_;
};

}  // namespace todo
