#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace todo {

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";
const QByteArray kClose = "close\n";
const QByteArray kClosing = "closing\n";

}  // namespace

SingleInstance::SingleInstance(const QString& documentsPath, QObject* parent) : QObject(parent) {
  const QByteArray folder = QDir::cleanPath(QDir(documentsPath).absolutePath()).toUtf8();
  serverName_ =
      QStringLiteral("todo-") +
      QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::_answer);
}

bool SingleInstance::handOver(int timeoutMs) { return _ask(kRaise, kRaised, timeoutMs); }

bool SingleInstance::askToClose(int timeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  if (!_ask(kClose, kClosing, timeoutMs)) {
    // Nobody answers: none runs, or one that has not yet opened its box,
    // and that one is not reached through this channel either.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    return !probe.waitForConnected(200);
  }
  // It is gone once it no longer answers. Its close may wait for a write
  // still under way, or ask the user first.
  while (elapsed.elapsed() < timeoutMs) {
    QThread::msleep(100);
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (!probe.waitForConnected(500)) return true;
  }
  return false;
}

bool SingleInstance::_ask(const QByteArray& request, const QByteArray& expected, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(timeoutMs)) return false;
#ifdef Q_OS_WIN
  // Windows lets only the program the user has just started take the
  // foreground; this one passes that right on to the one it asks to show
  // its window, or to close it, which may ask the user a question first.
  ULONG server = 0;
  if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &server)) {
    server = ASFW_ANY;
  }
  ::AllowSetForegroundWindow(server);
#endif
  socket.write(request);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QByteArray answer;
  while (!answer.endsWith('\n')) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    answer += socket.readAll();
  }
  return answer == expected;
}

bool SingleInstance::listen() {
  // Called while this process holds the box's lock, so a socket left by a
  // crashed instance is stale and may go.
  QLocalServer::removeServer(serverName_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(serverName_);
}

void SingleInstance::_answer() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine();
      if (request == kRaise) {
        emit raiseRequested();
        socket->write(kRaised);
        socket->flush();
      } else if (request == kClose) {
        socket->write(kClosing);
        socket->flush();
        emit closeRequested();
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace todo
