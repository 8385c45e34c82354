#pragma once

// Keys as this platform writes them, for the keys shown beside menu
// entries. The keyboard shortcuts guide itself is made of the commands
// (HomeCommands.qml), each carrying its line.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace todo {

class ShortcutGuide : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // A key sequence in portable form ("Ctrl+M") as this platform writes it.
  Q_INVOKABLE static QString keyText(const QString& portable);
};

}  // namespace todo
