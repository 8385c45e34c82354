import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// A modal dialog with a one-line outlined field over a "Save" button. It
// shows `inputText` and reports each edit through inputTextEdited; Enter
// and "Save" both emit save(). Each time it opens, the field has the
// keyboard focus, whichever control had it when the dialog last closed,
// so typing always lands in the field. A press outside the dialog or
// Escape closes it without saving.
Popup {
    id: dialog

    property string inputText
    property string hint
    // What the dialog does, as assistive technology names it.
    property string title
    signal inputTextEdited(string text)
    signal save()

    readonly property alias field: field
    readonly property alias saveButton: saveButton

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 32)
    height: 180
    padding: 20
    z: 10

    // It closes at once: while a dialog fades out it still blocks the
    // screen, and a click meant for the screen would be lost.
    exit: Transition {}
    onAboutToShow: field.focus = true
    // The popup's own item is a dialog too: it carries the same name.
    Component.onCompleted: contentItem.parent.title = Qt.binding(function() { return dialog.title })
    // The text it opens with is selected, so that typing replaces it.
    onOpened: {
        field.forceActiveFocus(Qt.PopupFocusReason)
        field.selectAll()
    }

    background: Rectangle {
        color: "white"
        radius: 8
        border.color: "#BDBDBD"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The dialog as a screen reader names it.
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Item { Layout.fillHeight: true }

        TextField {
            id: field
            objectName: "inputField"
            Layout.fillWidth: true
            text: dialog.inputText
            placeholderText: dialog.hint
            placeholderTextColor: "#757575"
            color: "black"
            font.family: "BookAntiqua"
            font.pixelSize: 18
            selectByMouse: true
            leftPadding: 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            Accessible.name: dialog.hint
            onTextEdited: dialog.inputTextEdited(text)
            onAccepted: dialog.save()
            background: Rectangle {
                implicitHeight: 48
                radius: 4
                color: "transparent"
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? field.Material.accentColor : "#9E9E9E"
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            id: saveButton
            objectName: "saveButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Save")
            Accessible.name: text
            font.family: "BookAntiqua"
            font.capitalization: Font.MixedCase
            font.pixelSize: 16
            onClicked: dialog.save()
            Keys.onReturnPressed: dialog.save()
            Keys.onEnterPressed: dialog.save()
            contentItem: Text {
                text: saveButton.text
                font: saveButton.font
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 96
                implicitHeight: 40
                radius: 4
                color: saveButton.down ? Qt.darker(saveButton.Material.accentColor, 1.2) : saveButton.Material.accentColor
                FocusFrame { shown: saveButton.activeFocus }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
