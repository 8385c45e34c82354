#include "platform/window_geometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWindow>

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

}  // namespace

void restoreWindowGeometry(QWindow& window, const QSettings& settings) {
  const QRect geometry = settings.value(kGeometryKey).toRect();
  if (geometry.isValid() && fitsOnAScreen(geometry)) {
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
