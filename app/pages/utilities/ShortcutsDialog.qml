import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// The keyboard shortcuts, one row per action: what it does and its keys,
// from the same list as the README's table. Up and Down scroll it; Escape,
// a press outside it or "Close" close it. "Licences" opens the licences of
// the installed program.
Popup {
    id: dialog

    readonly property alias list: list
    readonly property alias closeButton: closeButton
    readonly property string title: qsTr("Keyboard shortcuts")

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
    onOpened: list.forceActiveFocus(Qt.PopupFocusReason)

    background: Rectangle {
        color: "white"
        radius: 8
        border.color: "#BDBDBD"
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
            color: "#212121"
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
            model: ShortcutGuide.list()
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            Accessible.role: Accessible.List
            Accessible.name: dialog.title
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
                Accessible.focused: entry.ListView.isCurrentItem && list.activeFocus

                Rectangle {
                    anchors.fill: parent
                    color: entry.index % 2 === 0 ? "#F5F5F5" : "white"
                }
                Text {
                    id: action
                    x: 8
                    width: parent.width * 0.45 - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.action
                    color: "#212121"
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
                    color: "#424242"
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
                visible: file.toString() !== ""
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
                    color: "white"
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
