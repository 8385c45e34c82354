#pragma once

// The home screen's state, as QML sees it: the data through two list
// models (and a filter over the items, for finding), the open dialog, the
// notices and whether the changes are saved. The screen only draws the
// state and forwards gestures to it.
//
// This class is a facade: a gesture opens a dialog here, or hands its
// change to the item or queue operations (item_controller.h,
// queue_controller.h), which put it on the undo stack (undo_stack.h) and
// make it through the rows (home_rows.h).

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <string>

#include "data/data_base.h"
#include "pages/dialog_state.h"
#include "pages/home_rows.h"
#include "pages/item_controller.h"
#include "pages/item_filter.h"
#include "pages/list_models.h"
#include "pages/queue_controller.h"
#include "pages/save_status.h"
#include "pages/undo_stack.h"

namespace tesk {
class BoxBase;
}

namespace todo {

class MyHomePageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Positions are rows of the list models, so int, which QML's tools know
  // as a number (they know no 64-bit integer type).
  Q_PROPERTY(int selectedQueue READ selectedQueue NOTIFY selectedQueueChanged)
  Q_PROPERTY(int top READ top NOTIFY topChanged)
  // The field writes through typeInputText: it keeps the text one line.
  Q_PROPERTY(QString inputText READ inputText WRITE typeInputText NOTIFY inputTextChanged)
  Q_PROPERTY(Dialog dialog READ dialog NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogHint READ dialogHint NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogDetail READ dialogDetail NOTIFY dialogChanged)
  Q_PROPERTY(QAbstractListModel* items READ items CONSTANT)
  Q_PROPERTY(QAbstractListModel* queues READ queues CONSTANT)
  // The types named in full, as the module's type description names them.
  Q_PROPERTY(todo::ItemFilterModel* foundItems READ foundItems CONSTANT)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(todo::SaveStatus* saveStatus READ saveStatus CONSTANT)
  Q_PROPERTY(QString undoNotice READ undoNotice NOTIFY undoNoticeChanged)
  Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
  Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
  Q_PROPERTY(QString currentQueueName READ currentQueueName NOTIFY currentQueueNameChanged)
  Q_PROPERTY(int pastedLineCount READ pastedLineCount NOTIFY dialogChanged)
  Q_PROPERTY(bool addsAnother READ addsAnother NOTIFY dialogChanged)

 public:
  // The dialog open over the screen.
  enum Dialog {
    NoDialog = DialogState::None,
    DialogBoxDialog = DialogState::TextInput,
    EditBoxDialog = DialogState::TextEdit,
    ConfirmationBoxDialog = DialogState::Confirmation
  };
  Q_ENUM(Dialog)

  // Takes the open box "phoneBox" of the registry.
  explicit MyHomePageState(QObject* parent = nullptr);
  MyHomePageState(std::shared_ptr<tesk::BoxBase> box, QObject* parent = nullptr);
  ~MyHomePageState() override;

  // The current queue, a row of queues(), and its next to-do, a row of
  // items(); -1 when none.
  int selectedQueue() const { return static_cast<int>(rows_.current()); }
  int top() const { return static_cast<int>(rows_.store().top); }
  QString inputText() const { return inputText_; }
  void setInputText(const QString& text);
  Dialog dialog() const { return static_cast<Dialog>(dialog_.kind()); }
  QString dialogHint() const { return dialog_.hint(); }
  // What the open dialog does, as assistive technology names it ("New
  // to-do", "Rename queue", ...); the hint stays the field's.
  QString dialogTitle() const { return dialog_.title(); }
  // For the confirmation: what goes, on a line below its question.
  QString dialogDetail() const { return dialog_.detail(); }
  QAbstractListModel* items() { return &rows_.items(); }
  QAbstractListModel* queues() { return &rows_.queues(); }
  // The item rows whose text contains what the user looks for.
  ItemFilterModel* foundItems() { return &found_; }
  // A message shown once over the screen; empty when none.
  QString notice() const { return notice_; }
  // Whether the last changes are stored, and a way to store them again.
  SaveStatus* saveStatus() { return &saveStatus_; }
  // What the last delete removed, offered for undoing; empty when none.
  QString undoNotice() const { return undo_.notice(); }
  bool canUndo() const { return undo_.canUndo(); }
  bool canRedo() const { return undo_.canRedo(); }
  // The name of the current queue; empty when none is current.
  QString currentQueueName() const { return queueName(rows_.current()); }
  // How many changes can be undone, at the least.
  static constexpr int kUndoLimit = UndoStack::kLimit;
  const QueueDataBase& store() const { return rows_.store(); }

  // Queue gestures (home.cpp).
  Q_INVOKABLE void newQueue();
  Q_INVOKABLE void saveQueue();
  Q_INVOKABLE void changeQueue(qint64 i);
  Q_INVOKABLE void editQueue(qint64 i, const QString& name);
  Q_INVOKABLE void editQueueSave(qint64 i);
  Q_INVOKABLE void deleteQueueConfirm(qint64 i);
  Q_INVOKABLE void deleteQueue(qint64 i);
  Q_INVOKABLE void updateQueueOrder(qint64 from, qint64 to);
  // Removes every done item of queue i in one step; nothing when none is
  // done.
  Q_INVOKABLE void clearDone(qint64 i);

  // Item gestures (home.cpp). Deleting an item is deleteItem, `delete`
  // being taken.
  Q_INVOKABLE void enqueue();
  Q_INVOKABLE void save();
  Q_INVOKABLE void edit(qint64 i, const QString& text);
  Q_INVOKABLE void editSave(qint64 i);
  Q_INVOKABLE void deleteItem(qint64 i);
  Q_INVOKABLE void checkBoxChanged(qint64 i);
  Q_INVOKABLE void updateItemOrder(qint64 from, qint64 to);
  // Moves item i to the end of queue `queue`, another queue than the
  // current one, which stays current.
  Q_INVOKABLE void moveToQueue(qint64 i, qint64 queue);

  // The actions of the open dialog: its save action, the confirmation's
  // delete action, and closing it without an action (cancel, a tap outside).
  Q_INVOKABLE void dialogSave();
  Q_INVOKABLE void dialogDelete();
  Q_INVOKABLE void closeDialog();
  Q_INVOKABLE void clearNotice();
  Q_INVOKABLE void showNotice(const QString& text);
  Q_INVOKABLE void clearUndoNotice();

  // Undo and redo the user's changes; nothing while a dialog is open.
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();
  // What undo and redo would take back or make again ("Mark done"); empty
  // when nothing.
  Q_INVOKABLE QString undoText() const { return undo_.undoText(); }
  Q_INVOKABLE QString redoText() const { return undo_.redoText(); }

  // ---- Several to-dos at once, the clipboard, finding in every queue
  // (item_entry.cpp).

  // An edit of the open dialog's field. Line breaks become spaces, so that
  // the field shows what will be stored; in the add-item dialog, text of
  // several lines also offers one to-do per line (pastedLines).
  void typeInputText(const QString& text);
  QStringList pastedLines() const { return dialog_.lines(); }
  int pastedLineCount() const { return static_cast<int>(dialog_.lines().size()); }
  // The offer taken: one to-do per pasted line, added in order as one
  // change, and the dialog closes. The offer declined: the field keeps
  // the one line it shows.
  Q_INVOKABLE void addPastedLines();
  Q_INVOKABLE void keepOneLine();
  // Whether the open dialog can save and stay open for the next to-do.
  bool addsAnother() const { return dialog_.addsAnother(); }
  // Saves the field as a to-do (a change of its own) and keeps the dialog
  // open with an empty field.
  Q_INVOKABLE void dialogSaveAndAddAnother();
  // Puts the text of item i of the current queue on the clipboard.
  Q_INVOKABLE void copyItem(qint64 i);
  // Adds the clipboard's text to the current queue: one line adds one
  // to-do; several open the add-item dialog with the offer of one to-do
  // per line.
  Q_INVOKABLE void paste();
  Q_INVOKABLE void pasteText(const QString& text);
  // The items of the other queues whose text contains `query`, in the
  // order of the queues, as maps of queue, queueName, item and text.
  Q_INVOKABLE QVariantList matchesInOtherQueues(const QString& query) const;

  // Text and done flag of item i of the current queue, name of queue i.
  Q_INVOKABLE QString itemText(qint64 i) const;
  Q_INVOKABLE QString queueName(qint64 i) const;
  // How many items of queue i are done.
  Q_INVOKABLE int doneCount(qint64 i) const;

 signals:
  void selectedQueueChanged();
  void topChanged();
  void inputTextChanged();
  void dialogChanged();
  void noticeChanged();
  void undoNoticeChanged();
  void undoStateChanged();
  void currentQueueNameChanged();

 private:
  void _openDialog(DialogState::Kind kind, const QString& title, const QString& hint,
                   std::function<void()> action);
  // The text of the dialog's field, which is emptied, and the dialog
  // closed: what saving a dialog does before its change.
  std::string _takeInput();
  // Appends one to-do per text to the current queue as one change.
  void _addItems(const QStringList& texts, const QString& label);
  // Saves the add-item dialog's field as a to-do and keeps the dialog open.
  void _addAnother();

  std::shared_ptr<tesk::BoxBase> box_;
  HomeRows rows_;
  UndoStack undo_;
  ItemController itemOperations_;
  QueueController queueOperations_;
  QString inputText_;
  DialogState dialog_;
  QString notice_;
  ItemFilterModel found_;
  SaveStatus saveStatus_;
};

}  // namespace todo
