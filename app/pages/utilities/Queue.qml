import QtQuick
import QtQuick.Controls
import Todo

// One row of the queue list in the drawer: the queue's name, centred, on a
// dark grey band that is lighter for the current queue, and at its end how
// many of its to-dos are still to do. Sliding the row uncovers the edit and
// delete actions.
SwipeActionRow {
    id: root

    property string queueName
    property bool isCurrent
    // How many of the queue's to-dos are not done.
    property int toDoCount: 0
    // Whether the row is its list's current row, and whether the list has
    // the keyboard focus (see ToDoItem).
    property bool isCurrentRow: false
    property bool listFocused: false

    readonly property color bandColor: isCurrent ? "#424242" : "#212121"

    implicitHeight: 56

    Accessible.role: Accessible.ListItem
    // The count goes in first: a name may hold "%1" itself.
    Accessible.name: isCurrent ? qsTr("%2, current queue, %1 to do").arg(toDoCount).arg(queueName)
                               : qsTr("%2, %1 to do").arg(toDoCount).arg(queueName)
    Accessible.selectable: true
    Accessible.selected: isCurrentRow
    Accessible.focusable: true
    Accessible.focused: isCurrentRow && listFocused

    background: Rectangle {
        objectName: "band"
        color: root.bandColor
    }

    // The ids make the content at once instead of at the end of the row's
    // creation: no difference here, nothing else is made in its place.
    contentItem: Item { // qmllint disable deferred-property-id
        Text {
            objectName: "queueNameText"
            anchors.fill: parent
            // Clear of the count on either side, so that the name stays
            // centred.
            anchors.leftMargin: countText.width + 24
            anchors.rightMargin: countText.width + 24
            text: root.queueName
            color: "white"
            font.family: "BookAntiqua"
            font.pixelSize: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        Text {
            id: countText
            objectName: "toDoCountText"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.toDoCount
            color: "#BDBDBD"
            font.family: "BookAntiqua"
            font.pixelSize: 16
            // The row's name says it already.
            Accessible.ignored: true
        }
    }
}
