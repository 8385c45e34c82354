/*
 * Looks for the licence file relative to the program's folder and hands the first one found to QML
 * as a file URL.
 */
#include "platform/licences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace todo {

QString Licences::fileFor(const QString& programDirectory) {
  const QDir dir(programDirectory);
  // The Windows folder, then a Linux installation: bin/ beside share/.
  const QString candidates[] = {
      dir.filePath(QStringLiteral("NOTICES.txt")),
      dir.filePath(QStringLiteral("../share/doc/todo-queues/copyright")),
  };
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile()) return info.canonicalFilePath();
  }
  return {};
}

QUrl Licences::url() {
  const QString file = fileFor(QCoreApplication::applicationDirPath());
  return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

}  // namespace todo
