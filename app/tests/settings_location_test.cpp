// Settings saved by an earlier version under the old organization name
// move to the new folder once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/settings_location.h"

namespace todo::testing {
namespace {

TEST(SettingsLocation, OldSettingsMoveOnceAndNeverOverwriteNewOnes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The paths apply only to QSettings objects created afterwards, so they are set before the first
  // one.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  // These names are global to the process and decide which settings a default-constructed
  // QSettings opens, so they are saved here and put back at the end for other tests.
  const QString organization = QCoreApplication::organizationName();
  const QString application = QCoreApplication::applicationName();
  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganization));
  QCoreApplication::setApplicationName(QStringLiteral("Todo"));

  {
    // The block ends this object's life before the move, and its destructor writes pending changes
    // to disk.
    QSettings old(QString::fromLatin1(kOldSettingsOrganization), QStringLiteral("Todo"));
    old.setValue("window/geometry", QRect(1, 2, 300, 400));
  }
  moveOldSettings();
  {
    QSettings current;
    EXPECT_EQ(current.value("window/geometry").toRect(), QRect(1, 2, 300, 400));
    EXPECT_TRUE(QFileInfo(current.fileName()).absolutePath().endsWith("/todo-queues"))
        << current.fileName().toStdString();
    QSettings old(QString::fromLatin1(kOldSettingsOrganization), QStringLiteral("Todo"));
    EXPECT_TRUE(old.allKeys().isEmpty());
    // The old folder itself must be gone too, not just its keys.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(kOldSettingsOrganization)));
  }

  // Old settings that turn up again do not replace the new ones.
  {
    QSettings old(QString::fromLatin1(kOldSettingsOrganization), QStringLiteral("Todo"));
    old.setValue("window/geometry", QRect(9, 9, 500, 500));
  }
  // Now both places hold a geometry: the 300 by 400 one from the first move must win over the
  // later 500 by 500.
  moveOldSettings();
  EXPECT_EQ(QSettings().value("window/geometry").toRect(), QRect(1, 2, 300, 400));

  QCoreApplication::setOrganizationName(organization);
  QCoreApplication::setApplicationName(application);
}

}  // namespace
}  // namespace todo::testing
