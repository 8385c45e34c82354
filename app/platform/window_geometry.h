#pragma once

// The main window's size and position, kept in the settings between starts.

class QSettings;
class QWindow;

namespace todo {

// Gives `window` the size, position and maximised state last saved in
// `settings`, when they still fit on one of the screens; otherwise the
// window keeps its own.
void restoreWindowGeometry(QWindow& window, const QSettings& settings);

// Saves the size and position of `window` (its last normal ones while it
// is maximised) and whether it is maximised.
void saveWindowGeometry(const QWindow& window, QSettings& settings);

}  // namespace todo
