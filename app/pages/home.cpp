/*
 * Turns gestures from QML into dialogs or into changes of the data. A gesture that needs text or a
 * confirmation leaves an action in the dialog, bound to its row where it has one; dialogSave() or
 * dialogDelete() later takes that action and runs it. A save action takes the field's text, which
 * also closes the dialog, and hands the change to the item or queue operations. Signals from the
 * rows and the undo stack are passed on so that QML reads its properties again.
 */
#include "pages/home.h"

#include <algorithm>
#include <utility>

#include "pages/text_lines.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

namespace todo {

// ---------------------------------------------------------------------------
// Set-up

MyHomePageState::MyHomePageState(QObject* parent) : MyHomePageState(tesk::Tesk().box(kBoxName), parent) {}

// Members are built in the order the class declares them: box_ copies the pointer before rows_
// takes it by move, and rows_ and undo_ exist before the two operations objects are given them.
MyHomePageState::MyHomePageState(std::shared_ptr<tesk::BoxBase> box, QObject* parent)
    : QObject(parent),
      box_(box),
      rows_(std::move(box)),
      itemOperations_(rows_, undo_),
      queueOperations_(rows_, undo_),
      saveStatus_(rows_.store()) {
  found_.setSourceModel(&rows_.items());
  connect(&undo_, &UndoStack::stateChanged, this, &MyHomePageState::undoStateChanged);
  connect(&undo_, &UndoStack::noticeChanged, this, &MyHomePageState::undoNoticeChanged);
  connect(&rows_, &HomeRows::currentChanged, this, &MyHomePageState::selectedQueueChanged);
  // The name shown depends on which queue is current as well as on that queue's name, so two
  // signals lead to it.
  connect(&rows_, &HomeRows::currentChanged, this, &MyHomePageState::currentQueueNameChanged);
  connect(&rows_, &HomeRows::currentNameChanged, this, &MyHomePageState::currentQueueNameChanged);
  connect(&rows_, &HomeRows::topChanged, this, &MyHomePageState::topChanged);
  // Read once: each read copies the whole stored list.
  rows_.load(box_->get(kQueuesKey));
}

MyHomePageState::~MyHomePageState() = default;

// ---------------------------------------------------------------------------
// Reading

void MyHomePageState::setInputText(const QString& text) {
  if (text == inputText_) return;
  inputText_ = text;
  emit inputTextChanged();
}

QString MyHomePageState::itemText(qint64 i) const {
  // Must come before shown() is dereferenced and i is cast to an unsigned index.
  if (!rows_.items().isItem(i)) return {};
  return QString::fromStdString((*rows_.items().shown())[static_cast<std::size_t>(i)].text);
}

int MyHomePageState::doneCount(qint64 i) const {
  const std::vector<TodoItem>* items = rows_.items().itemsOf(i);
  if (items == nullptr) return 0;
  return static_cast<int>(
      std::count_if(items->begin(), items->end(), [](const TodoItem& item) { return item.done; }));
}

QString MyHomePageState::queueName(qint64 i) const {
  if (!rows_.queues().isQueue(i)) return {};
  return QString::fromStdString(rows_.store().queues[static_cast<std::size_t>(i)].name);
}

// ---------------------------------------------------------------------------
// Dialogs, notices, undo

void MyHomePageState::_openDialog(DialogState::Kind kind, const QString& title, const QString& hint,
                                  std::function<void()> action) {
  dialog_.open(kind, title, hint, std::move(action));
  emit dialogChanged();
}

void MyHomePageState::closeDialog() {
  // Silent when nothing was open, so the second close after a save emits no signal.
  if (dialog_.close()) emit dialogChanged();
}

std::string MyHomePageState::_takeInput() {
  const std::string text = oneLine(inputText_).toStdString();
  setInputText(QString());
  closeDialog();
  return text;
}

void MyHomePageState::dialogSave() {
  if (dialog_.kind() != DialogState::TextInput && dialog_.kind() != DialogState::TextEdit) return;
  // The action closes the dialog itself; keep it alive while it runs.
  std::function<void()> action = dialog_.takeAction();
  if (action) action();
  // Needed when the action returned early, as editQueueSave() does for a row that is gone. A
  // dialog opened by the action itself would be closed here too.
  closeDialog();
}

void MyHomePageState::dialogDelete() {
  if (dialog_.kind() != DialogState::Confirmation) return;
  std::function<void()> action = dialog_.takeAction();
  if (action) action();
  closeDialog();
}

void MyHomePageState::clearNotice() {
  if (notice_.isEmpty()) return;
  notice_.clear();
  emit noticeChanged();
}

void MyHomePageState::showNotice(const QString& text) {
  notice_ = text;
  // Emitted even for an unchanged text, so that a repeated message is announced again.
  emit noticeChanged();
}

void MyHomePageState::clearUndoNotice() { undo_.clearNotice(); }

void MyHomePageState::undo() {
  // An open dialog's action may hold a row number, and an undo could put another entry at that
  // row.
  if (dialog_.kind() == DialogState::None) undo_.undo();
}

void MyHomePageState::redo() {
  if (dialog_.kind() == DialogState::None) undo_.redo();
}

// ---------------------------------------------------------------------------
// Queue gestures

void MyHomePageState::newQueue() {
  _openDialog(DialogState::TextInput, tr("New queue"), tr("Queue"), [this] { saveQueue(); });
}

void MyHomePageState::saveQueue() { queueOperations_.add(_takeInput()); }

void MyHomePageState::changeQueue(qint64 i) { queueOperations_.choose(i); }

void MyHomePageState::editQueue(qint64 i, const QString& name) {
  if (!rows_.queues().isQueue(i)) return;
  setInputText(oneLine(name));
  _openDialog(DialogState::TextEdit, tr("Rename queue"), tr("Queue"), [this, i] { editQueueSave(i); });
}

void MyHomePageState::editQueueSave(qint64 i) {
  // Checked again because i was captured when the dialog opened. On failure the field keeps its
  // text, since only _takeInput() empties it.
  if (!rows_.queues().isQueue(i)) return;
  queueOperations_.rename(i, _takeInput());
}

void MyHomePageState::deleteQueueConfirm(qint64 i) {
  if (!rows_.queues().isQueue(i)) return;
  const TodoQueue& queue = rows_.store().queues[static_cast<std::size_t>(i)];
  const QString name =
      queue.name.empty() ? tr("This queue") : tr("\"%1\"").arg(QString::fromStdString(queue.name));
  // The detail is set before _openDialog(), whose dialogChanged signal then announces it together
  // with the title.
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

void MyHomePageState::deleteQueue(qint64 i) { queueOperations_.remove(i); }

void MyHomePageState::updateQueueOrder(qint64 from, qint64 to) { queueOperations_.move(from, to); }

// Here i is a queue row; in the other item operations it is an item row.
void MyHomePageState::clearDone(qint64 i) { itemOperations_.clearDone(i); }

// ---------------------------------------------------------------------------
// Item gestures

void MyHomePageState::enqueue() {
  if (rows_.items().shown() == nullptr) return;
  // Not done through _openDialog(): open() clears the add-another action, so setAnother() has to
  // follow it, and the signal has to come last for QML to read addsAnother as true.
  dialog_.open(DialogState::TextInput, tr("New to-do"), tr("Todo"), [this] { save(); });
  dialog_.setAnother([this] { _addAnother(); });
  emit dialogChanged();
}

void MyHomePageState::save() {
  if (rows_.items().shown() == nullptr) {
    closeDialog();
    return;
  }
  itemOperations_.add(_takeInput());
}

void MyHomePageState::edit(qint64 i, const QString& text) {
  if (!rows_.items().isItem(i)) return;
  setInputText(oneLine(text));
  _openDialog(DialogState::TextEdit, tr("Edit to-do"), tr("Sorvi"), [this, i] { editSave(i); });
}

void MyHomePageState::editSave(qint64 i) {
  // Closes the dialog itself, unlike editQueueSave(), so a direct call from QML also ends with it
  // closed.
  if (!rows_.items().isItem(i)) {
    closeDialog();
    return;
  }
  itemOperations_.edit(i, _takeInput());
}

// Runs at once, without the confirmation that deleteQueueConfirm() asks for.
void MyHomePageState::deleteItem(qint64 i) { itemOperations_.remove(i); }

void MyHomePageState::checkBoxChanged(qint64 i) { itemOperations_.toggle(i); }

void MyHomePageState::updateItemOrder(qint64 from, qint64 to) { itemOperations_.move(from, to); }

void MyHomePageState::moveToQueue(qint64 i, qint64 queue) { itemOperations_.moveToQueue(i, queue); }

}  // namespace todo
