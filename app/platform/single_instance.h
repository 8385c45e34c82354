#pragma once

// One running program per documents folder. A program that starts while
// another one keeps the same folder asks that one to bring its window to the
// front and then leaves, without touching the box files. An installer that
// must replace the program asks the running one to close instead.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace todo {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `documentsPath` identifies the data the instances share.
  explicit SingleInstance(const QString& documentsPath, QObject* parent = nullptr);

  // Asks a running instance to show its window; true when it answered.
  bool handOver(int timeoutMs = 2000);
  // Asks a running instance to close its window, as its close button does,
  // and waits until it has gone; true when none runs any more (or none ran).
  bool askToClose(int timeoutMs);
  // Starts answering later starts. Call once the box is held.
  bool listen();

  const QString& serverName() const { return serverName_; }

 signals:
  void raiseRequested();
  void closeRequested();

 private:
  void _answer();
  // Sends `request` to a running instance; true when it gave `answer`.
  bool _ask(const QByteArray& request, const QByteArray& answer, int timeoutMs);

  QString serverName_;
  QLocalServer server_;
};

}  // namespace todo
