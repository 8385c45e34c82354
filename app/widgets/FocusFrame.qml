import QtQuick
import Todo

// The keyboard focus mark of a control: a ring just outside it, shown
// while `shown` (while the control has the keyboard focus).
Rectangle {
    property bool shown: false
    property color markColor: Colors.focusMark

    anchors.fill: parent
    anchors.margins: -3
    visible: shown
    color: "transparent"
    radius: 6
    border.width: 2
    border.color: markColor
}
