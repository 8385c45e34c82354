#pragma once

// Every action of the screen with the keys that run it, for the window that
// lists them (F1) and for the keys shown beside menu entries. The list
// follows the table "Using Todo" of the README row by row, a test keeps the
// two the same.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

namespace todo {

class ShortcutGuide : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  struct Entry {
    // What the user wants to do, and the keys that do it, untranslated.
    const char* action;
    const char* keys;
  };

  static const std::vector<Entry>& entries();

  // The entries translated, each a map with "action" and "keys".
  Q_INVOKABLE static QVariantList list();
  // A key sequence in portable form ("Ctrl+M") as this platform writes it.
  Q_INVOKABLE static QString keyText(const QString& portable);
};

}  // namespace todo
