// The ways of entering to-dos beyond typing one: several pasted lines at
// once, several in a row from one dialog, the clipboard; and finding
// to-dos in the queues not shown.

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

#include <string>
#include <vector>

#include "pages/home.h"
#include "pages/text_lines.h"

namespace todo {

void MyHomePageState::typeInputText(const QString& text) {
  const QString line = oneLine(text);
  // The field may hold the breaks still, while the state already has the
  // joined line: it must be told again.
  const bool fieldDiffers = line != text;
  if (line != inputText_ || fieldDiffers) {
    inputText_ = line;
    emit inputTextChanged();
  }
  QStringList offered;
  if (dialog_.addsAnother()) {
    offered = nonBlankLines(text);
    if (offered.size() < 2) offered.clear();
  }
  if (offered != dialog_.lines()) {
    dialog_.setLines(offered);
    emit dialogChanged();
  }
}

void MyHomePageState::addPastedLines() {
  const QStringList lines = dialog_.lines();
  if (lines.isEmpty() || rows_.items().shown() == nullptr) return;
  setInputText(QString());
  closeDialog();
  _addItems(lines, tr("add %1 to-dos").arg(lines.size()));
}

void MyHomePageState::keepOneLine() {
  if (dialog_.lines().isEmpty()) return;
  dialog_.setLines({});
  emit dialogChanged();
}

void MyHomePageState::dialogSaveAndAddAnother() {
  if (dialog_.kind() != DialogState::TextInput || !dialog_.addsAnother()) return;
  const std::function<void()> another = dialog_.another();
  another();
}

void MyHomePageState::_addAnother() {
  if (rows_.items().shown() == nullptr) return;
  const QString text = oneLine(inputText_);
  setInputText(QString());
  keepOneLine();
  _addItems({text}, tr("add %1").arg(UndoStack::quoted(text)));
}

void MyHomePageState::_addItems(const QStringList& texts, const QString& label) {
  std::vector<std::string> added;
  for (const QString& text : texts) added.push_back(text.toStdString());
  itemOperations_.addAll(added, label);
}

void MyHomePageState::copyItem(qint64 i) {
  if (!rows_.items().isItem(i) || QGuiApplication::clipboard() == nullptr) return;
  QGuiApplication::clipboard()->setText(itemText(i));
}

void MyHomePageState::paste() {
  if (QGuiApplication::clipboard() == nullptr) return;
  pasteText(QGuiApplication::clipboard()->text());
}

void MyHomePageState::pasteText(const QString& text) {
  if (rows_.items().shown() == nullptr || dialog_.kind() != DialogState::None) return;
  const QStringList lines = nonBlankLines(text);
  if (lines.isEmpty()) {
    showNotice(tr("The clipboard holds no text to add"));
    return;
  }
  if (lines.size() == 1) {
    _addItems(lines, tr("add %1").arg(UndoStack::quoted(lines.front())));
    return;
  }
  // Several lines: the user chooses, in the add-item dialog, between one
  // to-do per line and one to-do of them all.
  enqueue();
  typeInputText(text);
}

QVariantList MyHomePageState::matchesInOtherQueues(const QString& query) const {
  QVariantList found;
  const QString wanted = ItemFilterModel::comparable(query);
  if (wanted.isEmpty()) return found;
  const std::vector<TodoQueue>& queues = rows_.store().queues;
  for (std::size_t q = 0; q < queues.size(); ++q) {
    const auto queue = static_cast<std::int64_t>(q);
    if (queue == rows_.current()) continue;
    const std::vector<TodoItem>& items = queues[q].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const QString text = QString::fromStdString(items[i].text);
      if (!ItemFilterModel::comparable(text).contains(wanted)) continue;
      found.append(QVariantMap{{QStringLiteral("queue"), static_cast<qint64>(queue)},
                               {QStringLiteral("queueName"), queueName(queue)},
                               {QStringLiteral("item"), static_cast<qint64>(i)},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("done"), items[i].done}});
    }
  }
  return found;
}

}  // namespace todo
