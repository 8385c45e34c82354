#pragma once

// Where the licences of the installed program lie, for the link in the
// keyboard-shortcuts window: NOTICES.txt beside the Windows program (our
// licence and those of the Qt and MinGW libraries it ships), or the
// package's copyright file of an installed Linux program.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

namespace todo {

class Licences : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // The licence file of a program that lies in `programDirectory`; empty
  // when there is none (a program run from its build tree).
  static QString fileFor(const QString& programDirectory);

  // That file of the running program as a URL; empty when there is none.
  Q_INVOKABLE static QUrl url();
};

}  // namespace todo
