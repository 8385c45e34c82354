#include "platform/window_geometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>

namespace todo {

namespace {

constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kMaximizedKey = "window/maximized";
// Least part of the window, in logical pixels, that must lie on a screen
// for a stored position to be used: enough to grab and move it.
constexpr int kVisibleMargin = 48;

bool fitsOnAScreen(const QRect& geometry) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect shown = screen->availableGeometry().intersected(geometry);
    if (shown.width() >= kVisibleMargin && shown.height() >= kVisibleMargin) return true;
  }
  return false;
}

// The screen most of `geometry` lies on; the window's own when it lies on
// none.
const QScreen* screenFor(const QRect& geometry, const QWindow& window) {
  const QScreen* best = nullptr;
  qint64 bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect shown = screen->availableGeometry().intersected(geometry);
    const qint64 area = static_cast<qint64>(shown.width()) * shown.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  return best != nullptr ? best : window.screen();
}

}  // namespace

QRect fitIntoArea(const QRect& geometry, const QRect& area, const QSize& minimum) {
  const QSize size = geometry.size().boundedTo(area.size()).expandedTo(minimum);
  const int x = std::clamp(geometry.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
  const int y = std::clamp(geometry.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
  return {QPoint(x, y), size};
}

void restoreWindowGeometry(QWindow& window, const QSettings& settings) {
  const QRect saved = settings.value(kGeometryKey).toRect();
  const QRect geometry = saved.isValid() && fitsOnAScreen(saved) ? saved : window.geometry();
  if (const QScreen* screen = screenFor(geometry, window)) {
    window.setGeometry(fitIntoArea(geometry, screen->availableGeometry(), window.minimumSize()));
  } else {
    window.setGeometry(geometry);
  }
  if (settings.value(kMaximizedKey, false).toBool()) window.setWindowState(Qt::WindowMaximized);
}

void saveWindowGeometry(const QWindow& window, QSettings& settings) {
  const bool maximized = (window.windowStates() & Qt::WindowMaximized) != 0;
  settings.setValue(kMaximizedKey, maximized);
  // While maximised the window's geometry is the screen's; the normal one
  // saved before stays.
  if (!maximized && (window.windowStates() & Qt::WindowFullScreen) == 0) {
    settings.setValue(kGeometryKey, window.geometry());
  }
}

}  // namespace todo
