#pragma once

// The home screen's state: owns the queue store, carries out every queue and
// item operation and exposes the data to the screen through two list models
// (and a filter over the items, for finding). The screen only draws the
// state and forwards gestures to it.
//
// Every change the user makes is a command on an undo stack. A command's
// redo runs the same operation as the gesture (so it stores the same
// bytes), and its undo runs the operation that puts the data back; both
// write through the store like any other change. Because choosing a queue
// is a command too, the queue an item command acted on is current again
// whenever that command is undone or redone.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "data/data_base.h"
#include "pages/dialog_state.h"
#include "pages/item_filter.h"
#include "pages/list_models.h"
#include "pages/save_status.h"

namespace tesk {
class BoxBase;
}

namespace todo {

class MyHomePageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 selectedQueue READ selectedQueue NOTIFY selectedQueueChanged)
  Q_PROPERTY(qint64 top READ top NOTIFY topChanged)
  // The field writes through typeInputText: it keeps the text one line.
  Q_PROPERTY(QString inputText READ inputText WRITE typeInputText NOTIFY inputTextChanged)
  Q_PROPERTY(Dialog dialog READ dialog NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogHint READ dialogHint NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogDetail READ dialogDetail NOTIFY dialogChanged)
  Q_PROPERTY(QAbstractListModel* items READ items CONSTANT)
  Q_PROPERTY(QAbstractListModel* queues READ queues CONSTANT)
  Q_PROPERTY(ItemFilterModel* foundItems READ foundItems CONSTANT)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(SaveStatus* saveStatus READ saveStatus CONSTANT)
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

  qint64 selectedQueue() const { return selectedQueue_; }
  qint64 top() const { return store_.top; }
  QString inputText() const { return inputText_; }
  void setInputText(const QString& text);
  Dialog dialog() const { return static_cast<Dialog>(dialog_.kind()); }
  QString dialogHint() const { return dialog_.hint(); }
  // What the open dialog does, as assistive technology names it ("New
  // to-do", "Rename queue", ...); the hint stays the field's.
  QString dialogTitle() const { return dialog_.title(); }
  // For the confirmation: what goes, on a line below its question.
  QString dialogDetail() const { return dialog_.detail(); }
  QAbstractListModel* items() { return &items_; }
  QAbstractListModel* queues() { return &queues_; }
  // The item rows whose text contains what the user looks for.
  ItemFilterModel* foundItems() { return &found_; }
  // A message shown once over the screen; empty when none.
  QString notice() const { return notice_; }
  // Whether the last changes are stored, and a way to store them again.
  SaveStatus* saveStatus() { return &saveStatus_; }
  // What the last delete removed, offered for undoing; empty when none.
  QString undoNotice() const { return undoNotice_; }
  bool canUndo() const { return undoStack_.canUndo(); }
  bool canRedo() const { return undoStack_.canRedo(); }
  // The name of the current queue; empty when none is current.
  QString currentQueueName() const { return queueName(selectedQueue_); }
  // How many changes can be undone, at the least.
  static constexpr int kUndoLimit = 1000;
  const QueueDataBase& store() const { return store_; }

  // Queue operations.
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

  // Item operations. Deleting an item is deleteItem, `delete` being taken.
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
  Q_INVOKABLE QString undoText() const { return undoStack_.undoText(); }
  Q_INVOKABLE QString redoText() const { return undoStack_.redoText(); }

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
  friend class ItemListModel;
  friend class QueueListModel;

  void _setUp();
  void _makeCurrent(std::int64_t position);
  void _openDialog(DialogState::Kind kind, const QString& title, const QString& hint,
                   std::function<void()> action);
  // Runs an operation on the current queue's items and tells the item list
  // which rows may show the next-to-do marking now.
  void _afterItemsWritten(std::int64_t previousTop);
  void _refreshCurrentMarks();
  std::vector<TodoItem>* _items();
  const std::vector<TodoItem>* _items() const;
  bool _isItem(std::int64_t i) const;
  bool _isQueue(std::int64_t i) const;
  // Runs `redo` now as an undoable change whose undo is `undo`.
  void _push(const QString& text, std::function<void()> redo, std::function<void()> undo);
  // Offers the change just made for undoing in the notice, as `text`.
  void _offerUndo(const QString& text);
  // Writes "QUEUES" after a change of the queue list and updates the
  // queues' counts.
  void _writeQueues();
  // Sets a name or text from `previous` to `text` through `set`, undoably.
  void _pushTextChange(const QString& label, const std::string& text, const std::string& previous,
                       const std::function<void(const std::string&)>& set);

  // The operations the commands run. The gestures' operations above push a
  // command that runs one of these.
  void _appendQueue(const std::string& name);
  void _chooseQueue(std::int64_t i);
  void _renameQueue(std::int64_t i, const std::string& name);
  void _deleteQueue(std::int64_t i);
  void _moveQueue(std::int64_t from, std::int64_t to);
  // Put a queue back at `i`, or take queue `i` away, and make `current`
  // current.
  void _insertQueue(std::int64_t i, const TodoQueue& queue, std::int64_t current);
  void _removeQueue(std::int64_t i, std::int64_t current);
  void _appendItem(const std::string& text);
  void _setItemText(std::int64_t i, const std::string& text);
  void _deleteItem(std::int64_t i);
  void _insertItem(std::int64_t i, const TodoItem& item);
  void _toggleItem(std::int64_t i);
  void _moveItem(std::int64_t from, std::int64_t to);
  // Takes item i out of queue `from` and inserts it at `at` in queue `to`.
  void _transferItem(std::int64_t from, std::int64_t i, std::int64_t to, std::int64_t at);
  // Items of a queue with the positions they have (or are to have) in it,
  // in ascending order of position.
  using PlacedItems = std::vector<std::pair<std::int64_t, TodoItem>>;
  // Takes the items at the positions of `placed` out of queue `queue`, and
  // puts them back.
  void _removeItems(std::int64_t queue, const PlacedItems& placed);
  void _insertItems(std::int64_t queue, const PlacedItems& placed);
  // Appends one to-do per text to the current queue as one change.
  void _addItems(const QStringList& texts, const QString& label);
  // Saves the add-item dialog's field as a to-do and keeps the dialog open.
  void _addAnother();

  std::shared_ptr<tesk::BoxBase> box_;
  QueueDataBase store_;
  std::int64_t selectedQueue_ = 0;
  QString inputText_;
  DialogState dialog_;
  QString notice_;
  QString undoNotice_;
  QUndoStack undoStack_;
  ItemListModel items_;
  QueueListModel queues_;
  ItemFilterModel found_;
  SaveStatus saveStatus_;
};

}  // namespace todo
