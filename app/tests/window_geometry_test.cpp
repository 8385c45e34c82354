// The window's size and position, kept in a settings file between starts.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include "platform/window_geometry.h"

namespace todo::testing {
namespace {

TEST(WindowGeometry, ASavedGeometryComesBackAndOneOffTheScreensDoesNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings settings(dir.filePath("todo.ini"), QSettings::IniFormat);

  QWindow first;
  first.setGeometry(QRect(40, 50, 300, 400));
  saveWindowGeometry(first, settings);

  QWindow second;
  second.setGeometry(QRect(0, 0, 420, 760));
  restoreWindowGeometry(second, settings);
  EXPECT_EQ(second.geometry(), QRect(40, 50, 300, 400));

  // A screen that is gone: the window keeps its own place.
  settings.setValue("window/geometry", QRect(-20000, -20000, 300, 400));
  QWindow third;
  third.setGeometry(QRect(0, 0, 420, 760));
  restoreWindowGeometry(third, settings);
  EXPECT_EQ(third.geometry(), QRect(0, 0, 420, 760));

  // Nothing saved yet: nothing changes.
  QSettings empty(dir.filePath("none.ini"), QSettings::IniFormat);
  restoreWindowGeometry(third, empty);
  EXPECT_EQ(third.geometry(), QRect(0, 0, 420, 760));
}

}  // namespace
}  // namespace todo::testing
