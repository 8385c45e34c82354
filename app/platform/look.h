#pragma once

namespace todo {

// The look every text and control of the application relies on: the
// Material style and the font family "BookAntiqua", resolved to an installed
// Palatino-like family. Call after the QGuiApplication exists and before any
// QML is loaded.
void setUpLook();

}  // namespace todo
