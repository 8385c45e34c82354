import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// Shown instead of the application when it cannot start: what happened, in
// plain words naming the file, and a button for each thing the user may do
// (`startup`). The first choice has the keyboard focus.
Window {
    id: window
    required property StartupChoices startup
    // Wide enough for every choice side by side; the message wraps.
    width: Math.max(460, choiceRow.implicitWidth + 40)
    height: Math.max(200, layout.implicitHeight + 40)
    visible: true
    Material.theme: Colors.dark ? Material.Dark : Material.Light
    title: qsTr("Todo")
    color: Colors.surface

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        Text {
            objectName: "startupMessage"
            Layout.fillWidth: true
            Layout.preferredWidth: window.width - 40
            Layout.fillHeight: true
            text: window.startup.message
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            font.family: "BookAntiqua"
            font.pixelSize: 16
            color: Colors.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // Work on the user's choice that takes a while: what it is and how
        // far it has got.
        ColumnLayout {
            objectName: "startupBusy"
            visible: window.startup.busyText !== ""
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: window.startup.busyText
                wrapMode: Text.Wrap
                font.family: "BookAntiqua"
                font.pixelSize: 16
                color: Colors.text
            }
            ProgressBar {
                objectName: "startupProgress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: window.startup.progress
                Accessible.name: window.startup.busyText
            }
        }

        RowLayout {
            id: choiceRow
            Layout.alignment: Qt.AlignRight
            spacing: 12

            Repeater {
                model: window.startup.choices

                Button {
                    required property var modelData
                    required property int index
                    // The Repeater makes its buttons in this file's context,
                    // where the window is in reach; qmllint 6.4 does not
                    // follow ids into a delegate.
                    readonly property StartupChoices startup: window.startup // qmllint disable unqualified
                    objectName: "choice" + index
                    text: modelData.text
                    Accessible.name: text
                    font.capitalization: Font.MixedCase
                    focus: index === 0
                    Component.onCompleted: if (index === 0) forceActiveFocus()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: startup.choose(modelData.choice)

                    FocusFrame { shown: parent.activeFocus }
                }
            }
        }
    }
}
