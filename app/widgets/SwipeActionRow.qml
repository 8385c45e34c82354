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
        objectName: "editPane"
        width: row.paneWidth
        height: row.height
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Edit")
        Accessible.onPressAction: {
            row.swipe.close()
            row.edit()
        }

        Rectangle {
            objectName: "editButton"
            x: row.actionMargin
            y: row.actionMargin
            width: Math.max(0, row.paneWidth * Math.max(0, row.swipe.position) - 2 * row.actionMargin)
            height: parent.height - 2 * row.actionMargin
            radius: 8
            color: row.editColor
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
            row.swipe.close()
            row.edit()
        }
    }

    swipe.right: Item {
        objectName: "deletePane"
        x: row.width - width
        width: row.paneWidth
        height: row.height
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Delete")
        Accessible.onPressAction: {
            row.swipe.close()
            row.remove()
        }

        Rectangle {
            objectName: "deleteButton"
            width: Math.max(0, row.paneWidth * Math.max(0, -row.swipe.position) - 2 * row.actionMargin)
            x: parent.width - width - row.actionMargin
            y: row.actionMargin
            height: parent.height - 2 * row.actionMargin
            radius: 8
            color: row.deleteColor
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
            row.swipe.close()
            row.remove()
        }
    }
}
