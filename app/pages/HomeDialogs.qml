import QtQuick
import QtQuick.Controls
import Todo

// The dialogs of the home screen, each made the first time it is shown:
// the dialogs that ask for a text or a confirmation follow the state's
// `dialog` (their texts, and each edit and answer goes back to the state),
// and the list of keyboard shortcuts opens on request.
QtObject {
    id: dialogs

    required property MyHomePageState home
    // Where the dialogs are made.
    required property Item host

    readonly property DialogBox dialogBox: _dialogBox.popup as DialogBox
    readonly property EditBox editBox: _editBox.popup as EditBox
    readonly property ConfirmationBox confirmationBox: _confirmationBox.popup as ConfirmationBox
    readonly property ShortcutsDialog shortcutsDialog: _shortcutsDialog.popup as ShortcutsDialog
    // Whether the list of keyboard shortcuts is on screen; the state's
    // `dialog` says whether one of the others is.
    readonly property bool shortcutsShown: _shortcutsDialog.shown

    // A dialog has closed: the keys go back to the page.
    signal closed()

    // Shows the keyboard shortcuts guide: `lines` (HomeCommands.guideLines).
    function openShortcuts(lines) {
        var dialog = _shortcutsDialog.get()
        dialog.lines = lines
        dialog.open()
    }

    // A dialog closed from outside (a press outside it, Escape) runs no
    // action; the state only learns that it is gone.
    function _dismissed(kind) {
        if (home.dialog === kind)
            home.closeDialog()
    }

    // The dialog that asks for a new text (DialogBox) or a changed one
    // (EditBox), for the state's dialog `kind`.
    function _textDialogProperties() {
        return {
            inputText: Qt.binding(function() { return dialogs.home.inputText }),
            hint: Qt.binding(function() { return dialogs.home.dialogHint }),
            title: Qt.binding(function() { return dialogs.home.dialogTitle }),
            addsAnother: Qt.binding(function() { return dialogs.home.addsAnother }),
            pastedLineCount: Qt.binding(function() { return dialogs.home.pastedLineCount })
        }
    }
    function _textDialogHandlers(kind) {
        return {
            inputTextEdited: function(text) { dialogs.home.inputText = text },
            save: function() { dialogs.home.dialogSave() },
            saveAndAddAnother: function() { dialogs.home.dialogSaveAndAddAnother() },
            addLines: function() { dialogs.home.addPastedLines() },
            keepOneLine: function() { dialogs.home.keepOneLine() },
            aboutToHide: function() { dialogs._dismissed(kind) },
            closed: function() { dialogs.closed() }
        }
    }

    readonly property LazyPopup _dialogBox: LazyPopup {
        host: dialogs.host
        url: Qt.resolvedUrl("utilities/DialogBox.qml")
        properties: dialogs._textDialogProperties()
        handlers: dialogs._textDialogHandlers(MyHomePageState.DialogBoxDialog)
    }
    readonly property LazyPopup _editBox: LazyPopup {
        host: dialogs.host
        url: Qt.resolvedUrl("utilities/EditBox.qml")
        properties: dialogs._textDialogProperties()
        handlers: dialogs._textDialogHandlers(MyHomePageState.EditBoxDialog)
    }
    readonly property LazyPopup _confirmationBox: LazyPopup {
        host: dialogs.host
        url: Qt.resolvedUrl("utilities/ConfirmationBox.qml")
        properties: ({ detail: Qt.binding(function() { return dialogs.home.dialogDetail }) })
        handlers: ({
            remove: function() { dialogs.home.dialogDelete() },
            cancel: function() { dialogs.home.closeDialog() },
            aboutToHide: function() { dialogs._dismissed(MyHomePageState.ConfirmationBoxDialog) },
            closed: function() { dialogs.closed() }
        })
    }
    readonly property LazyPopup _shortcutsDialog: LazyPopup {
        host: dialogs.host
        url: Qt.resolvedUrl("utilities/ShortcutsDialog.qml")
        properties: ({ objectName: "shortcutsDialog" })
        handlers: ({ closed: function() { dialogs.closed() } })
    }

    // The state's dialog is shown, and any other closed.
    function _show() {
        var shown = home.dialog
        var popups = [[_dialogBox, MyHomePageState.DialogBoxDialog],
                      [_editBox, MyHomePageState.EditBoxDialog],
                      [_confirmationBox, MyHomePageState.ConfirmationBoxDialog]]
        for (var i = 0; i < popups.length; ++i) {
            var lazy = popups[i][0]
            if (popups[i][1] === shown) {
                var popup = lazy.get()
                // A dialog that is still fading out after closing opens
                // again at once.
                if (!popup.opened)
                    popup.open()
            } else if (lazy.shown) {
                lazy.popup.close()
            }
        }
    }

    readonly property Connections _state: Connections {
        target: dialogs.home
        function onDialogChanged() { dialogs._show() }
    }
}
