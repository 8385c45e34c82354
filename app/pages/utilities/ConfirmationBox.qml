import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// Asks before a queue is deleted: "Delete" emits remove(), "Cancel"
// emits cancel(). A press outside it or Escape closes it without either.
// It opens with the keyboard focus on "Cancel", so that a stray Space or
// Enter deletes nothing.
Popup {
    id: dialog
    objectName: "confirmationBox"

    signal remove()
    signal cancel()

    // What goes with the queue, on a line of its own below the question.
    property string detail

    readonly property alias deleteButton: deleteButton
    readonly property alias cancelButton: cancelButton

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 32)
    height: detail !== "" ? 230 : 180
    padding: 20
    z: 10

    onAboutToShow: {
        modal = true
        cancelButton.focus = true
    }
    // While it fades out it no longer holds the input, so a click right
    // after it closes reaches what it was aimed at.
    onAboutToHide: modal = false
    onOpened: cancelButton.forceActiveFocus(Qt.PopupFocusReason)
    // The popup's own item is a dialog too: it carries the question.
    Component.onCompleted: contentItem.parent.title = question.text

    background: Rectangle {
        color: Colors.surface
        radius: 8
        border.color: Colors.border
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The dialog as a screen reader names it.
        Accessible.role: Accessible.Dialog
        Accessible.name: question.text
        Accessible.description: dialog.detail

        Item { Layout.fillHeight: true }

        Text {
            id: question
            objectName: "question"
            Layout.fillWidth: true
            text: qsTr("Are you sure you want to delete this queue?")
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "BookAntiqua"
            font.pixelSize: 18
            color: Colors.text
        }

        Text {
            objectName: "detail"
            visible: dialog.detail !== ""
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: dialog.detail
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "BookAntiqua"
            font.pixelSize: 15
            color: Colors.secondaryText
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            Item { Layout.fillWidth: true }
            Button {
                id: deleteButton
                objectName: "deleteButton"
                text: qsTr("Delete")
                Accessible.name: text
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 16
                onClicked: dialog.remove()
                Keys.onReturnPressed: dialog.remove()
                Keys.onEnterPressed: dialog.remove()
                contentItem: Text {
                    text: deleteButton.text
                    font: deleteButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    objectName: "deleteBackground"
                    implicitWidth: 96
                    implicitHeight: 40
                    radius: 4
                    color: deleteButton.down ? Colors.deleteButtonDown : Colors.deleteButton
                    FocusFrame { shown: deleteButton.activeFocus }
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: cancelButton
                objectName: "cancelButton"
                text: qsTr("Cancel")
                Accessible.name: text
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 16
                onClicked: dialog.cancel()
                Keys.onReturnPressed: dialog.cancel()
                Keys.onEnterPressed: dialog.cancel()
                contentItem: Text {
                    text: cancelButton.text
                    font: cancelButton.font
                    color: Colors.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 40
                    radius: 4
                    color: cancelButton.down ? Colors.quietButtonDown : Colors.quietButton
                    border.color: Colors.border
                    FocusFrame { shown: cancelButton.activeFocus }
                }
            }
            Item { Layout.fillWidth: true }
        }

        Item { Layout.fillHeight: true }
    }
}
