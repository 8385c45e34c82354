#include "pages/home.h"

#include <algorithm>
#include <utility>

#include "box/box_base.h"
#include "tesk_impl.h"

namespace todo {

namespace {

QString toQString(const std::string& text) { return QString::fromStdString(text); }

// Moves element `from` so that it ends up at `to`, both positions counted
// once the element has been taken out.
template <typename T>
void moveElement(std::vector<T>& elements, std::size_t from, std::size_t to) {
  T moved = std::move(elements[from]);
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(from));
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

}  // namespace

// ---------------------------------------------------------------------------
// List models

ItemListModel::ItemListModel(MyHomePageState& state) : state_(state) {}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const std::vector<TodoItem>* items = state_._items();
  return items ? static_cast<int>(items->size()) : 0;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  const std::vector<TodoItem>* items = state_._items();
  if (items == nullptr || !index.isValid() || index.row() < 0 ||
      static_cast<std::size_t>(index.row()) >= items->size()) {
    return {};
  }
  const TodoItem& item = (*items)[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ItemTextRole:
      return toQString(item.text);
    case IsDoneRole:
      return item.done;
    case IsTopRole:
      return index.row() == state_.store_.top;
    default:
      return {};
  }
}

QHash<int, QByteArray> ItemListModel::roleNames() const {
  return {{ItemTextRole, "itemText"}, {IsDoneRole, "isDone"}, {IsTopRole, "isTop"}};
}

QueueListModel::QueueListModel(MyHomePageState& state) : state_(state) {}

int QueueListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(state_.store_.queues.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const {
  const auto& queues = state_.store_.queues;
  if (!index.isValid() || index.row() < 0 ||
      static_cast<std::size_t>(index.row()) >= queues.size()) {
    return {};
  }
  switch (role) {
    case QueueNameRole:
      return toQString(queues[static_cast<std::size_t>(index.row())].name);
    case IsCurrentRole:
      return index.row() == state_.selectedQueue_;
    default:
      return {};
  }
}

QHash<int, QByteArray> QueueListModel::roleNames() const {
  return {{QueueNameRole, "queueName"}, {IsCurrentRole, "isCurrent"}};
}

// ---------------------------------------------------------------------------
// Set-up

MyHomePageState::MyHomePageState(QObject* parent)
    : MyHomePageState(tesk::Tesk().box(kBoxName), parent) {}

MyHomePageState::MyHomePageState(std::shared_ptr<tesk::BoxBase> box, QObject* parent)
    : QObject(parent),
      box_(box),
      store_(std::move(box)),
      items_(*this),
      queues_(*this),
      saveStatus_(store_) {
  _setUp();
}

MyHomePageState::~MyHomePageState() = default;

void MyHomePageState::_setUp() {
  undoStack_.setUndoLimit(kUndoLimit);
  connect(&undoStack_, &QUndoStack::canUndoChanged, this, &MyHomePageState::undoStateChanged);
  connect(&undoStack_, &QUndoStack::canRedoChanged, this, &MyHomePageState::undoStateChanged);
  selectedQueue_ = 0;
  // Read once: each read copies the whole stored list.
  const tesk::Value stored = box_->get(kQueuesKey);
  if (stored.isNull()) {
    store_.createInitialData();
  } else {
    store_.load(stored);
    selectedQueue_ = store_.currentQueue;
  }
}

// ---------------------------------------------------------------------------
// Helpers

void MyHomePageState::setInputText(const QString& text) {
  if (text == inputText_) return;
  inputText_ = text;
  emit inputTextChanged();
}

std::vector<TodoItem>* MyHomePageState::_items() {
  return const_cast<std::vector<TodoItem>*>(std::as_const(*this)._items());
}

const std::vector<TodoItem>* MyHomePageState::_items() const {
  if (!_isQueue(selectedQueue_)) return nullptr;
  return &store_.queues[static_cast<std::size_t>(selectedQueue_)].items;
}

bool MyHomePageState::_isItem(std::int64_t i) const {
  const std::vector<TodoItem>* items = _items();
  return items != nullptr && i >= 0 && i < static_cast<std::int64_t>(items->size());
}

bool MyHomePageState::_isQueue(std::int64_t i) const {
  return i >= 0 && i < static_cast<std::int64_t>(store_.queues.size());
}

void MyHomePageState::_openDialog(Dialog dialog, const QString& title, const QString& hint,
                                  std::function<void()> action) {
  dialog_ = dialog;
  dialogTitle_ = title;
  dialogHint_ = hint;
  dialogAction_ = std::move(action);
  emit dialogChanged();
}

void MyHomePageState::closeDialog() {
  if (dialog_ == NoDialog) return;
  dialog_ = NoDialog;
  dialogTitle_.clear();
  dialogDetail_.clear();
  dialogHint_.clear();
  dialogAction_ = nullptr;
  emit dialogChanged();
}

void MyHomePageState::dialogSave() {
  if (dialog_ != DialogBoxDialog && dialog_ != EditBoxDialog) return;
  // The action closes the dialog itself; keep it alive while it runs.
  std::function<void()> action = std::move(dialogAction_);
  if (action) action();
  closeDialog();
}

void MyHomePageState::dialogDelete() {
  if (dialog_ != ConfirmationBoxDialog) return;
  std::function<void()> action = std::move(dialogAction_);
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
  emit noticeChanged();
}

QString MyHomePageState::itemText(qint64 i) const {
  if (!_isItem(i)) return {};
  return toQString((*_items())[static_cast<std::size_t>(i)].text);
}

QString MyHomePageState::queueName(qint64 i) const {
  if (!_isQueue(i)) return {};
  return toQString(store_.queues[static_cast<std::size_t>(i)].name);
}

// Makes `position` current: the screen's selection and the store's, which
// writes "QUEUE". Switching to another queue replaces the item rows.
void MyHomePageState::_makeCurrent(std::int64_t position) {
  const std::int64_t previousTop = store_.top;
  selectedQueue_ = position;
  store_.updateQueue(position);
  emit selectedQueueChanged();
  emit currentQueueNameChanged();
  _refreshCurrentMarks();
  if (store_.top != previousTop) emit topChanged();
}

void MyHomePageState::_refreshCurrentMarks() {
  const int rows = queues_.rowCount();
  if (rows > 0) {
    emit queues_.dataChanged(queues_.index(0), queues_.index(rows - 1),
                             {QueueListModel::IsCurrentRole});
  }
}

void MyHomePageState::_afterItemsWritten(std::int64_t previousTop) {
  // A row keeps the marking it was drawn with until told otherwise, also
  // when it moved: every row is told.
  const int rows = items_.rowCount();
  if (rows > 0) {
    emit items_.dataChanged(items_.index(0), items_.index(rows - 1), {ItemListModel::IsTopRole});
  }
  if (store_.top != previousTop) emit topChanged();
}

// ---------------------------------------------------------------------------
// Undo

namespace {

// One change: what to run to make it and what to run to take it back.
class StateCommand : public QUndoCommand {
 public:
  StateCommand(const QString& text, std::function<void()> redo, std::function<void()> undo)
      : QUndoCommand(text), redo_(std::move(redo)), undo_(std::move(undo)) {}

  void redo() override { redo_(); }
  void undo() override { undo_(); }

 private:
  std::function<void()> redo_;
  std::function<void()> undo_;
};

// The reported drop position that moves element `at` back to `position`,
// both counted once the element has been taken out.
std::int64_t dropPositionFor(std::int64_t at, std::int64_t position) {
  return at < position ? position + 1 : position;
}

// Where element `from` ends up after a drop reported at `to` in a list of
// `count` elements.
std::int64_t finalPosition(std::int64_t from, std::int64_t to, std::int64_t count) {
  to = std::clamp<std::int64_t>(to, 0, count);
  return from < to ? to - 1 : to;
}

}  // namespace

void MyHomePageState::_push(const QString& text, std::function<void()> redo,
                            std::function<void()> undo) {
  clearUndoNotice();
  undoStack_.push(new StateCommand(text, std::move(redo), std::move(undo)));
}

void MyHomePageState::_pushTextChange(const QString& label, const std::string& text,
                                      const std::string& previous,
                                      const std::function<void(const std::string&)>& set) {
  // Changes that leave the data as it was are written, as the gesture
  // asks, but not offered for undoing: an undo that shows nothing would
  // look broken.
  if (text == previous) {
    set(text);
    return;
  }
  _push(label, [set, text] { set(text); }, [set, previous] { set(previous); });
}

void MyHomePageState::undo() {
  if (dialog_ != NoDialog || !undoStack_.canUndo()) return;
  clearUndoNotice();
  undoStack_.undo();
}

void MyHomePageState::redo() {
  if (dialog_ != NoDialog || !undoStack_.canRedo()) return;
  clearUndoNotice();
  undoStack_.redo();
}

void MyHomePageState::clearUndoNotice() {
  if (undoNotice_.isEmpty()) return;
  undoNotice_.clear();
  emit undoNoticeChanged();
}

// ---------------------------------------------------------------------------
// Queue operations

void MyHomePageState::newQueue() {
  _openDialog(DialogBoxDialog, tr("New queue"), tr("Queue"), [this] { saveQueue(); });
}

void MyHomePageState::saveQueue() {
  const std::string name = inputText_.toStdString();
  const std::int64_t previous = selectedQueue_;
  setInputText(QString());
  closeDialog();
  const auto added = static_cast<std::int64_t>(store_.queues.size());
  _push(tr("Add queue"), [this, name] { _appendQueue(name); },
        [this, added, previous] { _removeQueue(added, previous); });
}

void MyHomePageState::_appendQueue(const std::string& name) {
  const int row = static_cast<int>(store_.queues.size());
  queues_.beginInsertRows(QModelIndex(), row, row);
  store_.queues.push_back(TodoQueue{name, {}});
  queues_.endInsertRows();
  store_.update();
  items_.beginResetModel();
  _makeCurrent(static_cast<std::int64_t>(store_.queues.size()) - 1);
  items_.endResetModel();
}

void MyHomePageState::changeQueue(qint64 i) {
  if (!_isQueue(i)) return;
  const std::int64_t previous = selectedQueue_;
  // Choosing the queue already shown writes "QUEUE" again but is no change
  // worth undoing.
  if (i == previous) {
    _chooseQueue(i);
    return;
  }
  _push(tr("Choose queue"), [this, i] { _chooseQueue(i); },
        [this, previous] { _chooseQueue(previous); });
}

void MyHomePageState::_chooseQueue(std::int64_t i) {
  if (i != -1 && !_isQueue(i)) return;
  const bool other = i != selectedQueue_;
  if (other) items_.beginResetModel();
  _makeCurrent(i);
  if (other) items_.endResetModel();
}

void MyHomePageState::editQueue(qint64 i, const QString& name) {
  if (!_isQueue(i)) return;
  setInputText(name);
  _openDialog(EditBoxDialog, tr("Rename queue"), tr("Queue"), [this, i] { editQueueSave(i); });
}

void MyHomePageState::editQueueSave(qint64 i) {
  if (!_isQueue(i)) return;
  const std::string name = inputText_.toStdString();
  const std::string previous = store_.queues[static_cast<std::size_t>(i)].name;
  setInputText(QString());
  closeDialog();
  _pushTextChange(tr("Rename queue"), name, previous,
                  [this, i](const std::string& text) { _renameQueue(i, text); });
}

void MyHomePageState::_renameQueue(std::int64_t i, const std::string& name) {
  if (!_isQueue(i)) return;
  store_.queues[static_cast<std::size_t>(i)].name = name;
  const QModelIndex changed = queues_.index(static_cast<int>(i));
  emit queues_.dataChanged(changed, changed, {QueueListModel::QueueNameRole});
  store_.update();
  if (i == selectedQueue_) emit currentQueueNameChanged();
}

void MyHomePageState::deleteQueueConfirm(qint64 i) {
  if (!_isQueue(i)) return;
  const TodoQueue& queue = store_.queues[static_cast<std::size_t>(i)];
  const QString name = queue.name.empty() ? tr("This queue") : tr("\"%1\"").arg(toQString(queue.name));
  const std::size_t count = queue.items.size();
  if (count == 0) {
    dialogDetail_ = tr("%1 has no to-dos.").arg(name);
  } else if (count == 1) {
    dialogDetail_ = tr("%1 and its one to-do will be deleted.").arg(name);
  } else {
    dialogDetail_ = tr("%1 and its %2 to-dos will be deleted.").arg(name).arg(count);
  }
  _openDialog(ConfirmationBoxDialog, tr("Delete queue"), QString(), [this, i] { deleteQueue(i); });
}

void MyHomePageState::deleteQueue(qint64 i) {
  if (!_isQueue(i)) return;
  const TodoQueue queue = store_.queues[static_cast<std::size_t>(i)];
  const std::int64_t previous = selectedQueue_;
  _push(tr("Delete queue"), [this, i] { _deleteQueue(i); },
        [this, i, queue, previous] { _insertQueue(i, queue, previous); });
  undoNotice_ = tr("Deleted \"%1\"").arg(toQString(queue.name));
  emit undoNoticeChanged();
}

void MyHomePageState::_deleteQueue(std::int64_t i) {
  if (!_isQueue(i)) return;
  const std::int64_t selected = selectedQueue_;
  const bool shownQueueGoes = selected == i;
  if (shownQueueGoes) items_.beginResetModel();
  queues_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  store_.queues.erase(store_.queues.begin() + static_cast<std::ptrdiff_t>(i));
  // Until the selection is adjusted below, it may point past the list or at
  // another queue; nothing reads it in between.
  if (selected > i) selectedQueue_ = selected - 1;
  queues_.endRemoveRows();

  if (selected > i) {
    // The same queue stays current, one position further up.
    _makeCurrent(selected - 1);
  } else if (shownQueueGoes) {
    // The queue before it; when it was the first, the one that took its
    // place; none when no queue is left.
    std::int64_t next = i > 0 ? i - 1 : 0;
    if (store_.queues.empty()) next = -1;
    selectedQueue_ = next;
    _makeCurrent(next);
  }
  if (shownQueueGoes) items_.endResetModel();
  const std::int64_t previousTop = store_.top;
  store_.update();
  if (store_.top != previousTop) emit topChanged();
}

void MyHomePageState::_insertQueue(std::int64_t i, const TodoQueue& queue, std::int64_t current) {
  const auto count = static_cast<std::int64_t>(store_.queues.size());
  if (i < 0 || i > count) return;
  items_.beginResetModel();
  queues_.beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  store_.queues.insert(store_.queues.begin() + static_cast<std::ptrdiff_t>(i), queue);
  // The shown queue keeps its place in the list until it is set below.
  if (selectedQueue_ >= i) ++selectedQueue_;
  queues_.endInsertRows();
  store_.update();
  _makeCurrent(current);
  items_.endResetModel();
}

void MyHomePageState::_removeQueue(std::int64_t i, std::int64_t current) {
  if (!_isQueue(i)) return;
  items_.beginResetModel();
  queues_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  store_.queues.erase(store_.queues.begin() + static_cast<std::ptrdiff_t>(i));
  // Nothing reads the selection until it is set below.
  selectedQueue_ = _isQueue(current) ? current : -1;
  queues_.endRemoveRows();
  store_.update();
  _makeCurrent(selectedQueue_);
  items_.endResetModel();
}

void MyHomePageState::updateQueueOrder(qint64 from, qint64 to) {
  const auto count = static_cast<std::int64_t>(store_.queues.size());
  if (from < 0 || from >= count) return;
  const std::int64_t previous = selectedQueue_;
  const std::int64_t moved = finalPosition(from, to, count);
  if (moved == from && from == previous) {
    _moveQueue(from, to);
    return;
  }
  _push(tr("Move queue"), [this, from, to] { _moveQueue(from, to); },
        [this, from, moved, previous] {
          _moveQueue(moved, dropPositionFor(moved, from));
          _chooseQueue(previous);
        });
}

void MyHomePageState::_moveQueue(std::int64_t from, std::int64_t to) {
  const auto count = static_cast<std::int64_t>(store_.queues.size());
  if (from < 0 || from >= count) return;
  to = std::clamp<std::int64_t>(to, 0, count);
  const bool moves = to != from && to != from + 1;
  const bool otherQueueShown = from != selectedQueue_;
  const std::int64_t reported = to;
  if (from < to) --to;

  if (otherQueueShown) items_.beginResetModel();
  // "QUEUE" is written before the list, as the moved queue's new position.
  if (moves) {
    queues_.beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from),
                          QModelIndex(), static_cast<int>(reported));
  }
  selectedQueue_ = to;
  store_.currentQueue = to;
  moveElement(store_.queues, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  if (moves) queues_.endMoveRows();
  _makeCurrent(to);
  if (otherQueueShown) items_.endResetModel();
  const std::int64_t previousTop = store_.top;
  store_.update();
  if (store_.top != previousTop) emit topChanged();
}

// ---------------------------------------------------------------------------
// Item operations

void MyHomePageState::enqueue() {
  if (_items() == nullptr) return;
  _openDialog(DialogBoxDialog, tr("New to-do"), tr("Todo"), [this] { save(); });
}

void MyHomePageState::save() {
  const std::vector<TodoItem>* items = _items();
  if (items == nullptr) {
    closeDialog();
    return;
  }
  const std::string text = inputText_.toStdString();
  setInputText(QString());
  closeDialog();
  const auto added = static_cast<std::int64_t>(items->size());
  _push(tr("Add to-do"), [this, text] { _appendItem(text); },
        [this, added] { _deleteItem(added); });
}

void MyHomePageState::_appendItem(const std::string& text) {
  std::vector<TodoItem>* items = _items();
  if (items == nullptr) return;
  const std::int64_t previousTop = store_.top;
  const int row = static_cast<int>(items->size());
  items_.beginInsertRows(QModelIndex(), row, row);
  items->push_back(TodoItem{text, false});
  items_.endInsertRows();
  store_.update();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::edit(qint64 i, const QString& text) {
  if (!_isItem(i)) return;
  setInputText(text);
  _openDialog(EditBoxDialog, tr("Edit to-do"), tr("Sorvi"), [this, i] { editSave(i); });
}

void MyHomePageState::editSave(qint64 i) {
  const std::string text = inputText_.toStdString();
  if (!_isItem(i)) {
    closeDialog();
    return;
  }
  const std::string previous = (*_items())[static_cast<std::size_t>(i)].text;
  setInputText(QString());
  closeDialog();
  _pushTextChange(tr("Edit to-do"), text, previous,
                  [this, i](const std::string& text) { _setItemText(i, text); });
}

void MyHomePageState::_setItemText(std::int64_t i, const std::string& text) {
  if (!_isItem(i)) return;
  const std::int64_t previousTop = store_.top;
  (*_items())[static_cast<std::size_t>(i)].text = text;
  const QModelIndex changed = items_.index(static_cast<int>(i));
  emit items_.dataChanged(changed, changed, {ItemListModel::ItemTextRole});
  store_.update();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::deleteItem(qint64 i) {
  if (!_isItem(i)) return;
  const TodoItem item = (*_items())[static_cast<std::size_t>(i)];
  _push(tr("Delete to-do"), [this, i] { _deleteItem(i); },
        [this, i, item] { _insertItem(i, item); });
  undoNotice_ = tr("Deleted \"%1\"").arg(toQString(item.text));
  emit undoNoticeChanged();
}

void MyHomePageState::_deleteItem(std::int64_t i) {
  if (!_isItem(i)) return;
  const std::int64_t previousTop = store_.top;
  std::vector<TodoItem>& items = *_items();
  items_.beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  items_.endRemoveRows();
  store_.update();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::_insertItem(std::int64_t i, const TodoItem& item) {
  std::vector<TodoItem>* items = _items();
  if (items == nullptr || i < 0 || i > static_cast<std::int64_t>(items->size())) return;
  const std::int64_t previousTop = store_.top;
  items_.beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
  items->insert(items->begin() + static_cast<std::ptrdiff_t>(i), item);
  items_.endInsertRows();
  store_.update();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::checkBoxChanged(qint64 i) {
  if (!_isItem(i)) return;
  const bool done = (*_items())[static_cast<std::size_t>(i)].done;
  _push(done ? tr("Mark not done") : tr("Mark done"), [this, i] { _toggleItem(i); },
        [this, i] { _toggleItem(i); });
}

void MyHomePageState::_toggleItem(std::int64_t i) {
  if (!_isItem(i)) return;
  const std::int64_t previousTop = store_.top;
  TodoItem& item = (*_items())[static_cast<std::size_t>(i)];
  item.done = !item.done;
  const QModelIndex changed = items_.index(static_cast<int>(i));
  emit items_.dataChanged(changed, changed, {ItemListModel::IsDoneRole});
  store_.update();
  _afterItemsWritten(previousTop);
}

void MyHomePageState::updateItemOrder(qint64 from, qint64 to) {
  const std::vector<TodoItem>* items = _items();
  if (items == nullptr) return;
  const auto count = static_cast<std::int64_t>(items->size());
  if (from < 0 || from >= count) return;
  const std::int64_t moved = finalPosition(from, to, count);
  if (moved == from) {
    _moveItem(from, to);
    return;
  }
  _push(tr("Move to-do"), [this, from, to] { _moveItem(from, to); },
        [this, from, moved] { _moveItem(moved, dropPositionFor(moved, from)); });
}

void MyHomePageState::_moveItem(std::int64_t from, std::int64_t to) {
  std::vector<TodoItem>* items = _items();
  if (items == nullptr) return;
  const auto count = static_cast<std::int64_t>(items->size());
  if (from < 0 || from >= count) return;
  // A drop below the blank row reports one past it: the item goes to the
  // end, like a drop just above the blank row.
  to = std::clamp<std::int64_t>(to, 0, count);
  const bool moves = to != from && to != from + 1;
  const std::int64_t previousTop = store_.top;
  if (moves) {
    items_.beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from),
                         QModelIndex(), static_cast<int>(to));
  }
  if (from < to) --to;
  moveElement(*items, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  if (moves) items_.endMoveRows();
  store_.update();
  _afterItemsWritten(previousTop);
}

}  // namespace todo
