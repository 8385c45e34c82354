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
//
// Where the dialog `addsAnother`, Shift+Enter and "Save and add another"
// emit saveAndAddAnother() and the field stays ready for the next text.
// While `pastedLineCount` says that several lines were pasted, the dialog asks whether to add
// one entry per line (addLines) or keep the one line the field shows
// (keepOneLine).
Popup {
    id: dialog

    property string inputText
    property string hint
    // What the dialog does, as assistive technology names it.
    property string title
    property bool addsAnother: false
    property int pastedLineCount: 0
    signal inputTextEdited(string text)
    signal save()
    signal saveAndAddAnother()
    signal addLines()
    signal keepOneLine()

    readonly property alias field: field
    readonly property alias saveButton: saveButton
    readonly property alias anotherButton: anotherButton
    readonly property bool offersLines: pastedLineCount > 1

    function _saveAndAddAnother() {
        saveAndAddAnother()
        field.forceActiveFocus(Qt.OtherFocusReason)
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 32)
    height: Math.max(180, layout.implicitHeight + topPadding + bottomPadding)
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
        color: Colors.surface
        radius: 8
        border.color: Colors.border
    }

    ColumnLayout {
        id: layout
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
            placeholderTextColor: Colors.placeholderText
            color: Colors.text
            font.family: "BookAntiqua"
            font.pixelSize: 18
            selectByMouse: true
            leftPadding: 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            Accessible.name: dialog.hint
            onTextEdited: {
                dialog.inputTextEdited(text)
                // The owner may store the text otherwise (line breaks as
                // spaces): the field shows what it stores.
                if (text !== dialog.inputText)
                    text = Qt.binding(function() { return dialog.inputText })
            }
            onAccepted: dialog.save()
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && (event.modifiers & Qt.ShiftModifier) && dialog.addsAnother) {
                    event.accepted = true
                    dialog._saveAndAddAnother()
                }
            }
            background: Rectangle {
                implicitHeight: 48
                radius: 4
                color: "transparent"
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? field.Material.accentColor : Colors.fieldBorder
            }
        }

        // The question after a paste of several lines.
        ColumnLayout {
            objectName: "linesOffer"
            visible: dialog.offersLines
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 4
            Accessible.role: Accessible.Grouping
            Accessible.name: offerText.text

            Text {
                id: offerText
                Layout.fillWidth: true
                text: qsTr("You pasted %1 lines.").arg(dialog.pastedLineCount)
                wrapMode: Text.Wrap
                color: Colors.secondaryText
                font.family: "BookAntiqua"
                font.pixelSize: 15
            }
            Button {
                id: addLinesButton
                objectName: "addLinesButton"
                Layout.fillWidth: true
                text: qsTr("Add %1 to-dos, one per line").arg(dialog.pastedLineCount)
                Accessible.name: text
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                highlighted: true
                onClicked: dialog.addLines()
                Keys.onReturnPressed: dialog.addLines()
                Keys.onEnterPressed: dialog.addLines()
                FocusFrame { shown: addLinesButton.activeFocus }
            }
            Button {
                id: keepLineButton
                objectName: "keepLineButton"
                Layout.fillWidth: true
                text: qsTr("Keep as one line")
                Accessible.name: text
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                flat: true
                onClicked: {
                    dialog.keepOneLine()
                    field.forceActiveFocus(Qt.OtherFocusReason)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusFrame { shown: keepLineButton.activeFocus }
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 8 }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Button {
                id: saveButton
                objectName: "saveButton"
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
                    color: Colors.onAccent(saveButton.Material.accentColor)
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

            Button {
                id: anotherButton
                objectName: "saveAnotherButton"
                visible: dialog.addsAnother
                text: qsTr("Save and add another")
                Accessible.name: text
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 16
                flat: true
                onClicked: dialog._saveAndAddAnother()
                Keys.onReturnPressed: dialog._saveAndAddAnother()
                Keys.onEnterPressed: dialog._saveAndAddAnother()
                FocusFrame { shown: anotherButton.activeFocus }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
