/*
 * Copies the old settings key by key and clears them only after the new ones are written, so a
 * failed write leaves the old ones in place.
 */
#include "platform/settings_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace todo {

void moveOldSettings(const QString& oldOrganization) {
  QSettings current;
  if (!current.allKeys().isEmpty()) return;
  QSettings old(oldOrganization, QCoreApplication::applicationName());
  const QStringList keys = old.allKeys();
  if (keys.isEmpty()) return;
  for (const QString& key : keys) current.setValue(key, old.value(key));
  // Writes now rather than later, so that status can report a failure before anything is cleared.
  current.sync();
  if (current.status() != QSettings::NoError) return;
  old.clear();
  old.sync();
  // A settings file: it goes, and its folder once empty.
  const QFileInfo file(old.fileName());
  if (file.isAbsolute() && file.exists()) {
    QFile::remove(file.absoluteFilePath());
    // rmdir removes only an empty folder, so one with other files stays.
    file.absoluteDir().rmdir(file.absolutePath());
  }
}

}  // namespace todo
