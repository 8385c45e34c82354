import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// The keyboard shortcuts, one row per action: what it does and its keys,
// the lines of the commands' guide (HomeCommands.guideLines), which the
// README's table repeats. Up and Down move the current
// entry, Page Up and Page Down by a page, Home and End to the ends, the view
// following it; Tab goes on to the buttons. Escape, a press outside it or
// "Close" close it. "Licences" opens the licences of the installed program.
Popup {
    id: dialog

    readonly property alias list: list
    readonly property alias closeButton: closeButton
    readonly property string title: qsTr("Keyboard shortcuts")
    // The guide's lines, each a map of `action` and `keys`.
    property var lines: []

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 24)
    height: Math.min(640, (parent ? parent.height : 640) - 48)
    padding: 16
    z: 10
    exit: Transition {}
    Component.onCompleted: contentItem.parent.title = dialog.title
    onOpened: {
        list.currentIndex = 0
        list.positionViewAtBeginning()
        list.forceActiveFocus(Qt.PopupFocusReason)
    }

    background: Rectangle {
        color: Colors.surface
        radius: 8
        border.color: Colors.border
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Text {
            objectName: "shortcutsHeading"
            Layout.fillWidth: true
            text: dialog.title
            color: Colors.text
            font.family: "BookAntiqua"
            font.pixelSize: 22
            font.bold: true
        }

        ListView {
            id: list
            objectName: "shortcutList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.lines
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            highlightMoveDuration: 0
            // The list is short: every entry is made, so that each is in the
            // accessibility tree and not only those in sight.
            cacheBuffer: 100000
            Accessible.role: Accessible.List
            Accessible.name: dialog.title
            // The view's own key navigation leaves the entry out of sight
            // when no highlight is tracked; each move brings it into view.
            function moveTo(index) {
                currentIndex = Math.max(0, Math.min(count - 1, index))
                positionViewAtIndex(currentIndex, ListView.Contain)
            }
            // How many entries a page moves: those that fit in the view,
            // at least one.
            function pageSize() {
                var item = currentItem
                return item && item.height > 0 ? Math.max(1, Math.floor(height / item.height)) : 1
            }
            Keys.onPressed: function(event) {
                // Arrows on the keypad come with the keypad's modifier.
                if ((event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier)
                    return
                switch (event.key) {
                case Qt.Key_Down: moveTo(currentIndex + 1); break
                case Qt.Key_Up: moveTo(currentIndex - 1); break
                case Qt.Key_PageDown: moveTo(currentIndex + pageSize()); break
                case Qt.Key_PageUp: moveTo(currentIndex - pageSize()); break
                case Qt.Key_Home: moveTo(0); break
                case Qt.Key_End: moveTo(count - 1); break
                default: return
                }
                event.accepted = true
            }
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            delegate: Item {
                id: entry
                required property var modelData
                required property int index
                width: ListView.view.width - 12
                height: Math.max(action.implicitHeight, keys.implicitHeight) + 12
                Accessible.role: Accessible.ListItem
                Accessible.name: qsTr("%1: %2").arg(modelData.action).arg(modelData.keys)
                Accessible.focusable: true
                Accessible.focused: entry.ListView.isCurrentItem && entry.ListView.view.activeFocus

                Rectangle {
                    anchors.fill: parent
                    // The current entry stands out while the keys move it.
                    color: entry.ListView.isCurrentItem && entry.ListView.view.activeFocus ? Colors.selectedEntry
                                                                              : (entry.index % 2 === 0 ? Colors.surfaceAlternate : Colors.surface)
                }
                Text {
                    id: action
                    x: 8
                    width: parent.width * 0.45 - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.action
                    color: Colors.text
                    wrapMode: Text.Wrap
                    font.family: "BookAntiqua"
                    font.pixelSize: 15
                    Accessible.ignored: true
                }
                Text {
                    id: keys
                    x: parent.width * 0.45 + 8
                    width: parent.width * 0.55 - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.keys
                    color: Colors.secondaryText
                    wrapMode: Text.Wrap
                    font.family: "BookAntiqua"
                    font.pixelSize: 15
                    font.bold: true
                    Accessible.ignored: true
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16

            // The licences of the installed program (ours and those of the
            // libraries it ships); a program run from its build has none.
            Button {
                id: licencesButton
                objectName: "licencesButton"
                readonly property url file: Licences.url()
                visible: String(file) !== ""
                flat: true
                text: qsTr("Licences")
                Accessible.name: text
                Accessible.description: qsTr("Opens the licences of Todo and of the libraries it comes with")
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 16
                onClicked: Qt.openUrlExternally(file)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusFrame { shown: licencesButton.activeFocus }
            }
            Button {
                id: closeButton
                objectName: "closeShortcutsButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Close")
                Accessible.name: text
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 16
                onClicked: dialog.close()
                Keys.onReturnPressed: dialog.close()
                Keys.onEnterPressed: dialog.close()
                contentItem: Text {
                    text: closeButton.text
                    font: closeButton.font
                    color: Colors.onAccent(closeButton.Material.accentColor)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 40
                    radius: 4
                    color: closeButton.down ? Qt.darker(closeButton.Material.accentColor, 1.2) : closeButton.Material.accentColor
                    FocusFrame { shown: closeButton.activeFocus }
                }
            }
        }
    }
}
