import QtQuick
import QtQuick.Controls

// One command: its text, its keys, whether it can be done (`enabled`) and
// what it does (onTriggered), declared once for the menu entries that show
// it (`MenuItem { action: ... }`) and for its keys.
//
// The keys are a shortcut of the whole application, not the action's own
// `shortcut`: that one is a window's, which an open modal drawer would
// block. They work while the command can be done and `keysActive` holds
// (nothing in the way of the page, such as an open popup).
Action {
    id: command
    // Key sequences, StandardKey values among them.
    property var sequences: []
    // The keys as a menu entry shows them, in portable form ("Ctrl+F").
    property string keys
    property bool keysActive: true

    readonly property Shortcut _keys: Shortcut {
        sequences: command.sequences
        context: Qt.ApplicationShortcut
        enabled: command.enabled && command.keysActive
        onActivated: command.trigger()
    }
}
