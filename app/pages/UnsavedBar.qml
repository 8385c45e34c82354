import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// A change whose write failed: said until a later write stores the whole
// state, never timed out, with a way to write it again.
Rectangle {
    id: unsavedBar
    objectName: "unsavedBar"

    required property MyHomePageState home
    // The write was tried again: the keys go back to the page.
    signal retried()

    readonly property string message: qsTr("Not saved: %1").arg(unsavedBar.home.saveStatus.reason)
    visible: unsavedBar.home.saveStatus.unsaved
    height: visible ? unsavedContent.implicitHeight + 16 : 0
    color: "#B71C1C"
    z: 6

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    Accessible.ignored: !visible

    // Its text and button are made while it is shown.
    Loader {
        id: unsavedContent
        active: unsavedBar.visible
        anchors.fill: parent
        sourceComponent: Item {
            id: content
            // The Loader makes it in this file's context, where the bar is
            // in reach; qmllint 6.4 does not follow ids into a component.
            readonly property UnsavedBar bar: unsavedBar // qmllint disable unqualified
            implicitHeight: Math.max(unsavedText.implicitHeight, retryButton.implicitHeight)

            Text {
                id: unsavedText
                objectName: "unsavedText"
                anchors.left: parent.left
                anchors.right: retryButton.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                text: content.bar.message
                color: "white"
                wrapMode: Text.Wrap
                font.family: "BookAntiqua"
                font.pixelSize: 15
            }

            Button {
                id: retryButton
                objectName: "retryButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.rightMargin: 8
                flat: true
                text: qsTr("Retry")
                Accessible.name: qsTr("Retry saving")
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 15
                font.bold: true
                contentItem: Text {
                    text: retryButton.text
                    font: retryButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 72
                    implicitHeight: 36
                    radius: 4
                    color: retryButton.down ? "#7F0000" : "transparent"
                    border.color: "white"
                    FocusFrame { shown: retryButton.activeFocus; markColor: "white" }
                }
                onClicked: {
                    content.bar.home.saveStatus.retry()
                    content.bar.retried()
                }
            }
        }
    }
}
