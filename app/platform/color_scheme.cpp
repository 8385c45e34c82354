/*
 * Decides between dark and light from a forced scheme or, without one, from the system. The
 * constructor, force and the system's change notices all end in update, which compares the outcome
 * with the last one and signals only a difference.
 */
#include "platform/color_scheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace todo {

namespace {

bool isScheme(const QString& scheme) {
  return scheme == QLatin1String("light") || scheme == QLatin1String("dark");
}

}  // namespace

ColorScheme::ColorScheme(QObject* parent) : QObject(parent) {
  const QString fixed = qEnvironmentVariable("TODO_COLOR_SCHEME");
  // Any other value leaves forced_ empty, which stands for following the system.
  if (isScheme(fixed)) forced_ = fixed;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, &ColorScheme::update);
#else
  // Before 6.5 the platform tells of a new scheme only through the
  // application's palette, which follows the platform theme.
  if (qGuiApp != nullptr) qGuiApp->installEventFilter(this);
#endif
  update();
}

void ColorScheme::force(const QString& scheme) {
  forced_ = isScheme(scheme) ? scheme : QString();
  update();
}

bool ColorScheme::systemPrefersDark() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // A platform that reports an unknown scheme counts as light.
  return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#else
  const QPalette palette = QGuiApplication::palette();
  // Text lighter than its window means a dark scheme; equal lightness counts as light.
  return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
#endif
}

bool ColorScheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qGuiApp &&
      (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
    update();
  }
  // The event is only observed, so it goes on to the application as usual.
  return QObject::eventFilter(watched, event);
}

void ColorScheme::update() {
  const bool dark = forced_.isEmpty() ? systemPrefersDark() : forced_ == QLatin1String("dark");
  if (dark == dark_) return;
  dark_ = dark;
  emit darkChanged();
}

}  // namespace todo
