#include "pages/shortcut_guide.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QVariantMap>

namespace todo {

namespace {
constexpr const char* kContext = "ShortcutGuide";
}  // namespace

const std::vector<ShortcutGuide::Entry>& ShortcutGuide::entries() {
  static const std::vector<Entry> list = {
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Add an item"), QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+N")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Add several items in a row"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Shift+Enter in the add dialog")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Add items from the clipboard, one per line"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+V")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Copy an item's text"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+C")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Edit an item"), QT_TRANSLATE_NOOP("ShortcutGuide", "Enter or F2")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Check off an item, or undo that"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Space")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Delete an item"), QT_TRANSLATE_NOOP("ShortcutGuide", "Delete")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Move an item"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Alt+Up, Alt+Down")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Move an item to another queue"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+M, then choose the queue")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Find an item, in this queue and the others"),
       QT_TRANSLATE_NOOP("ShortcutGuide",
                         "Ctrl+F, then type; Enter goes to the found item, Down to the list and the other "
                         "queues, Escape closes")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Clear the done items of a queue"),
       QT_TRANSLATE_NOOP("ShortcutGuide",
                         "F10, then Clear done; in the drawer: the menu key, then Clear done")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Go to another item"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Up, Down, Home, End, Page Up, Page Down")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Open the queues"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Tab to the menu button, then Space")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Choose a queue"),
       QT_TRANSLATE_NOOP(
           "ShortcutGuide",
           "Ctrl+PageUp, Ctrl+PageDown (previous, next); Up, Down and Space or Enter in the drawer")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Add a queue"), QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+Shift+N")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Rename a queue"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "F2 in the drawer")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Delete a queue"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Delete in the drawer, then confirm")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Move a queue"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Alt+Up, Alt+Down in the drawer")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Undo, redo"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+Z; Ctrl+Shift+Z (also Ctrl+Y on Windows)")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Open a row's menu"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "the menu key or Shift+F10")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Open the menu of more actions"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "F10")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "See the keyboard shortcuts"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "F1")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Close the drawer or a dialog"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Escape")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Save a dialog's text"),
       QT_TRANSLATE_NOOP("ShortcutGuide", "Enter")},
      {QT_TRANSLATE_NOOP("ShortcutGuide", "Quit"), QT_TRANSLATE_NOOP("ShortcutGuide", "Ctrl+Q")},
  };
  return list;
}

QVariantList ShortcutGuide::list() {
  QVariantList result;
  for (const Entry& entry : entries()) {
    result.append(QVariantMap{{QStringLiteral("action"), QCoreApplication::translate(kContext, entry.action)},
                              {QStringLiteral("keys"), QCoreApplication::translate(kContext, entry.keys)}});
  }
  return result;
}

QString ShortcutGuide::keyText(const QString& portable) {
  return QKeySequence(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

}  // namespace todo
