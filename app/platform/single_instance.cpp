#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace todo {

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";

}  // namespace

SingleInstance::SingleInstance(const QString& documentsPath, QObject* parent) : QObject(parent) {
  const QByteArray folder = QDir::cleanPath(QDir(documentsPath).absolutePath()).toUtf8();
  serverName_ =
      QStringLiteral("todo-") +
      QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::_answer);
}

bool SingleInstance::handOver(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(timeoutMs)) return false;
#ifdef Q_OS_WIN
  // Windows lets only the program the user has just started take the
  // foreground; this one passes that right on to the one it asks to show
  // its window.
  ULONG server = 0;
  if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &server)) {
    server = ASFW_ANY;
  }
  ::AllowSetForegroundWindow(server);
#endif
  socket.write(kRaise);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QByteArray answer;
  while (!answer.endsWith('\n')) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    answer += socket.readAll();
  }
  return answer == kRaised;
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
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace todo
