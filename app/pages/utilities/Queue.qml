import QtQuick
import QtQuick.Controls
import Todo

// One row of the queue list in the drawer: the queue's name, centred, on a
// dark grey band that is lighter for the current queue. Sliding the row
// uncovers the edit and delete actions.
SwipeActionRow {
    id: root

    property string queueName
    property bool isCurrent
    // Whether the row is its list's current row, and whether the list has
    // the keyboard focus (see ToDoItem).
    property bool isCurrentRow: false
    property bool listFocused: false

    readonly property color bandColor: isCurrent ? "#424242" : "#212121"

    implicitHeight: 56

    Accessible.role: Accessible.ListItem
    Accessible.name: isCurrent ? qsTr("%1, current queue").arg(queueName) : queueName
    Accessible.selectable: true
    Accessible.selected: isCurrentRow
    Accessible.focusable: true
    Accessible.focused: isCurrentRow && listFocused

    background: Rectangle {
        objectName: "band"
        color: root.bandColor
    }

    contentItem: Text {
        objectName: "queueNameText"
        text: root.queueName
        color: "white"
        font.family: "BookAntiqua"
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
