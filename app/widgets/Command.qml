import QtQuick
import QtQuick.Controls

// One command: its text, its keys, whether it can be done (`enabled`) and
// what it does (onTriggered), declared once for the menu entries that show
// it (`MenuItem { action: ... }`), for its keys and for its line in the
// keyboard shortcuts guide.
//
// The keys are a shortcut of the whole application, not the action's own
// `shortcut`: that one is a window's, which an open modal drawer would
// block. They work while the command can be done and `keysActive` holds
// (nothing in the way of the page, such as an open popup; for a row's
// command, its list has the keyboard focus).
Action {
    id: command
    // Key sequences, StandardKey values among them.
    property var sequences: []
    // The keys as a menu entry shows them, in portable form ("Ctrl+F").
    property string keys
    property bool keysActive: true

    // Why the command cannot be done now, in words for the user. While it
    // is set the keys do not act but say it (refused()); a menu entry is
    // simply grey.
    property string refusal
    signal refused(string refusal)

    // The command's line in the keyboard shortcuts guide: what the user
    // wants to do, and the keys as the guide shows them. A command whose
    // keys are told on another command's line names that one instead.
    property string guide
    property string guideKeys
    property Command guideWith: null

    readonly property Shortcut _keys: Shortcut {
        sequences: command.sequences
        context: Qt.ApplicationShortcut
        enabled: (command.enabled || command.refusal !== "") && command.keysActive
        onActivated: {
            if (command.enabled)
                command.trigger()
            else
                command.refused(command.refusal)
        }
    }
}
