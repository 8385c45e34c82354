import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Todo

// Asks before the window closes while a change is not stored: write it
// again ("Retry"), close anyway ("Quit without saving"), or go back to the
// window ("Stay", also Escape and a press outside). It opens with the
// keyboard focus on "Retry".
Popup {
    id: dialog
    objectName: "unsavedQuitDialog"

    // Why the change is not stored.
    property string reason: ""

    signal retry()
    signal quitWithoutSaving()
    signal stay()

    readonly property alias retryButton: retryButton
    readonly property alias quitButton: quitButton
    readonly property alias stayButton: stayButton

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    padding: 20
    z: 20

    // It closes at once, so that it can be asked again right away.
    exit: Transition {}
    onOpened: retryButton.forceActiveFocus(Qt.PopupFocusReason)
    Component.onCompleted: contentItem.parent.title = qsTr("Quit without saving?")
    // Escape and a press outside are "Stay".
    onClosed: if (!_answered) stay()
    onAboutToShow: _answered = false
    property bool _answered: false

    function _answer(action) {
        _answered = true
        close()
        action()
    }

    background: Rectangle {
        color: Colors.surface
        radius: 8
        border.color: Colors.border
    }

    // The ids make the content at once instead of at the end of the
    // dialog's creation: no difference here, nothing else is made in its
    // place.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 16

        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Quit without saving?")
        Accessible.description: message.text

        Text {
            id: message
            objectName: "unsavedQuitMessage"
            Layout.fillWidth: true
            text: qsTr("The last changes could not be saved (%1). If you quit now, they are lost.").arg(dialog.reason)
            wrapMode: Text.WordWrap
            font.family: "BookAntiqua"
            font.pixelSize: 16
            color: Colors.text
        }

        AnswerButton {
            id: retryButton
            objectName: "retryButton"
            text: qsTr("Retry")
            onClicked: dialog._answer(() => dialog.retry())
        }
        AnswerButton {
            id: quitButton
            objectName: "quitButton"
            text: qsTr("Quit without saving")
            onClicked: dialog._answer(() => dialog.quitWithoutSaving())
        }
        AnswerButton {
            id: stayButton
            objectName: "stayButton"
            text: qsTr("Stay")
            onClicked: dialog._answer(() => dialog.stay())
        }
    }

    component AnswerButton: Button {
        id: button
        Layout.fillWidth: true
        Accessible.name: text
        font.family: "BookAntiqua"
        font.capitalization: Font.MixedCase
        font.pixelSize: 16
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        FocusFrame { shown: button.activeFocus }
    }
}
