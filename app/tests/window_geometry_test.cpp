// The window's size and position, kept in a settings file between starts.

#include <gtest/gtest.h>

#include <QScreen>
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

  // Nothing saved yet: the window's own geometry, fitted to the screen.
  QSettings empty(dir.filePath("none.ini"), QSettings::IniFormat);
  const QRect area = third.screen()->availableGeometry();
  QWindow fourth;
  fourth.setGeometry(QRect(area.topLeft(), QSize(300, 400)));
  restoreWindowGeometry(fourth, empty);
  EXPECT_EQ(fourth.geometry(), QRect(area.topLeft(), QSize(300, 400)));

  // Saved larger than the screen (at another scale, say): it is fitted
  // into the screen's available area.
  settings.setValue("window/geometry",
                    QRect(area.left() + 10, area.top() + 10, area.width() * 4, area.height() * 3));
  QWindow fifth;
  restoreWindowGeometry(fifth, settings);
  EXPECT_EQ(fifth.geometry(), area);
}

TEST(WindowGeometry, FittingIntoAnAreaShrinksAndMovesOnlyAsNeeded) {
  const QRect area(0, 0, 1366, 728);  // a 1366x768 screen under a panel
  const struct {
    const char* name;
    QRect geometry;
    QSize minimum;
    QRect fitted;
  } cases[] = {
      {"fits", QRect(100, 50, 420, 600), {}, QRect(100, 50, 420, 600)},
      {"too tall", QRect(100, 0, 420, 760), {}, QRect(100, 0, 420, 728)},
      {"saved at twice the scale", QRect(0, 0, 3180, 1920), {}, QRect(0, 0, 1366, 728)},
      {"runs past the bottom right", QRect(1200, 700, 420, 300), {}, QRect(946, 428, 420, 300)},
      {"above and left of the area", QRect(-50, -30, 420, 300), {}, QRect(0, 0, 420, 300)},
      {"below its minimum", QRect(10, 10, 50, 50), QSize(300, 360), QRect(10, 10, 300, 360)},
  };
  for (const auto& c : cases) { EXPECT_EQ(fitIntoArea(c.geometry, area, c.minimum), c.fitted) << c.name; }
}

}  // namespace
}  // namespace todo::testing
