import QtQuick
import Todo

// Closing the window (its close button, Ctrl+Q) waits for writes under
// way, and asks first while a change is not stored.
QtObject {
    id: guard

    required property MyHomePageState home
    // Where the question is made.
    required property Item host
    readonly property UnsavedQuitDialog unsavedQuitDialog: _unsavedQuitDialog.popup as UnsavedQuitDialog
    readonly property bool asking: _unsavedQuitDialog.shown

    // The window may close: nothing is unsaved, or the user chose to quit
    // without saving (see requestClose).
    signal closeApproved()
    // The user chose to stay: the keys go back to the page.
    signal stayed()

    property bool _closeRequested: false
    property bool _closeConfirmed: false

    // Whether the window may close now. When it may not, it is closed
    // (closeApproved) as soon as the writes under way are stored, or the
    // user is asked first when one of them could not be.
    function mayClose() {
        var status = home.saveStatus
        if (_closeConfirmed || (!status.saving && !status.unsaved))
            return true
        _closeRequested = true
        _saveStateChanged()
        return false
    }

    function requestClose() {
        if (mayClose())
            closeApproved()
    }

    function _saveStateChanged() {
        var status = home.saveStatus
        if (!_closeRequested || status.saving)
            return
        if (status.unsaved) {
            var dialog = _unsavedQuitDialog.get()
            if (!dialog.opened)
                dialog.open()
        } else {
            _closeConfirmed = true
            closeApproved()
        }
    }

    readonly property LazyPopup _unsavedQuitDialog: LazyPopup {
        host: guard.host
        url: Qt.resolvedUrl("../widgets/UnsavedQuitDialog.qml")
        properties: ({ reason: Qt.binding(function() { return guard.home.saveStatus.reason }) })
        handlers: ({
            // Closes once the write has gone through; asks again if it
            // fails.
            retry: function() { guard.home.saveStatus.retry() },
            quitWithoutSaving: function() {
                guard._closeConfirmed = true
                guard.closeApproved()
            },
            stay: function() {
                guard._closeRequested = false
                guard.stayed()
            }
        })
    }

    readonly property Connections _saveStatus: Connections {
        target: guard.home.saveStatus
        function onChanged() { guard._saveStateChanged() }
    }
}
