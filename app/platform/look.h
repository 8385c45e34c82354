#pragma once

namespace todo {

// The look every text and control of the application relies on: the
// Material style and the font family "BookAntiqua", resolved to an installed
// Palatino-like family. Call after the QGuiApplication exists and before any
// QML is loaded.
void setUpLook();

// The two halves of setUpLook, for a start that compiles its QML while the
// fonts are set up: the style must be chosen before QtQuick.Controls is
// first imported, the fonts before the first text is made.
void setUpStyle();
void setUpFonts();

}  // namespace todo
