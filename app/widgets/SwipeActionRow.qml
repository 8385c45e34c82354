import QtQuick
import QtQuick.Controls
import Todo

// A row that slides sideways to uncover an action at each end: sliding it
// right uncovers the edit action (yellow, pencil), sliding it left the
// delete action (red, cross). Each pane is half the row wide; its button
// widens with the uncovered space. Pressing a button closes the row and
// then runs the action.
SwipeDelegate {
    id: row

    signal edit()
    signal remove()

    readonly property color editColor: "#FFEB3B"
    readonly property color deleteColor: "#F44336"
    readonly property real paneWidth: width * 0.5
    // Space kept around the buttons.
    property real actionMargin: 4

    // The style's own paddings would shrink the content against the panes.
    padding: 0
    topPadding: 0
    bottomPadding: 0
    leftPadding: 0
    rightPadding: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    hoverEnabled: false
    // The list around the row takes the keys.
    focusPolicy: Qt.NoFocus

    swipe.left: Item {
        id: editPane
        // SwipeDelegate makes the pane in this file's context, where the row
        // is in reach; qmllint 6.4 does not follow ids into a component.
        readonly property SwipeActionRow control: row // qmllint disable unqualified
        objectName: "editPane"
        width: editPane.control.paneWidth
        height: editPane.control.height
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Edit")
        Accessible.onPressAction: {
            editPane.control.swipe.close()
            editPane.control.edit()
        }

        Rectangle {
            objectName: "editButton"
            x: editPane.control.actionMargin
            y: editPane.control.actionMargin
            width: Math.max(0, editPane.control.paneWidth * Math.max(0, editPane.control.swipe.position) - 2 * editPane.control.actionMargin)
            height: parent.height - 2 * editPane.control.actionMargin
            radius: 8
            color: editPane.control.editColor
            clip: true

            ShapeIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                kind: "pencil"
                color: "black"
            }
        }

        SwipeDelegate.onClicked: {
            editPane.control.swipe.close()
            editPane.control.edit()
        }
    }

    swipe.right: Item {
        id: deletePane
        // SwipeDelegate makes the pane in this file's context, where the row
        // is in reach; qmllint 6.4 does not follow ids into a component.
        readonly property SwipeActionRow control: row // qmllint disable unqualified
        objectName: "deletePane"
        x: deletePane.control.width - width
        width: deletePane.control.paneWidth
        height: deletePane.control.height
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Delete")
        Accessible.onPressAction: {
            deletePane.control.swipe.close()
            deletePane.control.remove()
        }

        Rectangle {
            objectName: "deleteButton"
            width: Math.max(0, deletePane.control.paneWidth * Math.max(0, -deletePane.control.swipe.position) - 2 * deletePane.control.actionMargin)
            x: parent.width - width - deletePane.control.actionMargin
            y: deletePane.control.actionMargin
            height: parent.height - 2 * deletePane.control.actionMargin
            radius: 8
            color: deletePane.control.deleteColor
            clip: true

            ShapeIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                kind: "close"
                color: "white"
            }
        }

        SwipeDelegate.onClicked: {
            deletePane.control.swipe.close()
            deletePane.control.remove()
        }
    }
}
