#pragma once

// The main window's size and position, kept in the settings between starts.

#include <QRect>
#include <QSize>

class QSettings;
class QWindow;

namespace todo {

// Gives `window` the size, position and maximised state last saved in
// `settings`, when they still lie on one of the screens; otherwise the
// window keeps its own. Either way the window is then fitted into the
// available area of the screen it lands on (fitIntoArea), whatever the
// scale it was saved at.
void restoreWindowGeometry(QWindow& window, const QSettings& settings);

// `geometry` made no larger than `area` (but no smaller than `minimum`)
// and moved, as little as needed, to lie inside it.
QRect fitIntoArea(const QRect& geometry, const QRect& area, const QSize& minimum = {});

// Saves the size and position of `window` (its last normal ones while it
// is maximised) and whether it is maximised.
void saveWindowGeometry(const QWindow& window, QSettings& settings);

}  // namespace todo
