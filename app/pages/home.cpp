#include "pages/home.h"

#include <algorithm>
#include <utility>

#include "pages/state_command.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

namespace todo {

// ---------------------------------------------------------------------------
// Set-up

MyHomePageState::MyHomePageState(QObject* parent) : MyHomePageState(tesk::Tesk().box(kBoxName), parent) {}

MyHomePageState::MyHomePageState(std::shared_ptr<tesk::BoxBase> box, QObject* parent)
    : QObject(parent),
      box_(box),
      store_(std::move(box)),
      items_(*this),
      queues_(*this),
      saveStatus_(store_) {
  found_.setSourceModel(&items_);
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
  queues_._refreshCounts();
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

void MyHomePageState::_openDialog(DialogState::Kind kind, const QString& title, const QString& hint,
                                  std::function<void()> action) {
  dialog_.open(kind, title, hint, std::move(action));
  emit dialogChanged();
}

void MyHomePageState::closeDialog() {
  if (dialog_.close()) emit dialogChanged();
}

void MyHomePageState::dialogSave() {
  if (dialog_.kind() != DialogState::TextInput && dialog_.kind() != DialogState::TextEdit) return;
  // The action closes the dialog itself; keep it alive while it runs.
  std::function<void()> action = dialog_.takeAction();
  if (action) action();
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
  emit noticeChanged();
}

QString MyHomePageState::itemText(qint64 i) const {
  if (!_isItem(i)) return {};
  return QString::fromStdString((*_items())[static_cast<std::size_t>(i)].text);
}

int MyHomePageState::doneCount(qint64 i) const {
  if (!_isQueue(i)) return 0;
  const auto& items = store_.queues[static_cast<std::size_t>(i)].items;
  return static_cast<int>(
      std::count_if(items.begin(), items.end(), [](const TodoItem& item) { return item.done; }));
}

QString MyHomePageState::queueName(qint64 i) const {
  if (!_isQueue(i)) return {};
  return QString::fromStdString(store_.queues[static_cast<std::size_t>(i)].name);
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

void MyHomePageState::_writeQueues() {
  store_.update();
  queues_._refreshCounts();
}

void MyHomePageState::_refreshCurrentMarks() {
  const int rows = queues_.rowCount();
  if (rows > 0) {
    emit queues_.dataChanged(queues_.index(0), queues_.index(rows - 1), {QueueListModel::IsCurrentRole});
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

void MyHomePageState::_push(const QString& text, std::function<void()> redo, std::function<void()> undo) {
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
  _push(
      label, [set, text] { set(text); }, [set, previous] { set(previous); });
}

void MyHomePageState::undo() {
  if (dialog_.kind() != DialogState::None || !undoStack_.canUndo()) return;
  clearUndoNotice();
  undoStack_.undo();
}

void MyHomePageState::redo() {
  if (dialog_.kind() != DialogState::None || !undoStack_.canRedo()) return;
  clearUndoNotice();
  undoStack_.redo();
}

void MyHomePageState::_offerUndo(const QString& text) {
  undoNotice_ = text;
  emit undoNoticeChanged();
}

void MyHomePageState::clearUndoNotice() {
  if (undoNotice_.isEmpty()) return;
  undoNotice_.clear();
  emit undoNoticeChanged();
}

}  // namespace todo
