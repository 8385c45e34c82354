import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Todo

// One row of the item list: the item's text and a round check box in a
// rounded box whose colour tells its state (purple done, green next to-do,
// light blue otherwise). The next to-do is framed by a "Next Todo" label
// between two lines above it and a line below it.
Column {
    id: root

    property string itemText
    property bool isDone
    property bool isTop
    // Whether the row is its list's current row, and whether the list has
    // the keyboard focus: for assistive technology the current row is the
    // selected one, and the focused one while the list has the focus.
    property bool isCurrentRow: false
    property bool listFocused: false

    signal check()
    signal edit()
    signal remove()
    // A long press on the row; the list starts dragging it.
    signal pressAndHold()
    signal released()
    // A click on the row, and a double click (which edits the item).
    signal clicked()
    signal doubleClicked()

    readonly property color doneColor: Colors.doneRow
    readonly property color topColor: Colors.nextRow
    readonly property color waitingColor: Colors.waitingRow
    readonly property color boxColor: isDone ? doneColor : (isTop ? topColor : waitingColor)
    readonly property alias swipeRow: swipeRow
    readonly property alias checkBox: checkBox
    readonly property alias textItem: label
    readonly property alias dragHandler: dragHandler
    // The item assistive technology sees as the row.
    readonly property alias accessibleRow: swipeRow

    spacing: 0

    // Made only for the next to-do's row.
    Loader {
        objectName: "nextTodoMark"
        active: root.isTop
        visible: root.isTop
        width: root.width
        height: visible ? 28 : 0

        sourceComponent: Item {
            Rectangle {
                objectName: "nextTodoLineLeft"
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                width: Math.max(0, caption.x - 8 - x)
                height: 1
                color: Colors.divider
            }
            Text {
                id: caption
                objectName: "nextTodoText"
                anchors.centerIn: parent
                text: qsTr("Next Todo")
                color: Colors.hintText
                font.family: "BookAntiqua"
                font.pixelSize: 14
            }
            Rectangle {
                objectName: "nextTodoLineRight"
                anchors.verticalCenter: parent.verticalCenter
                x: caption.x + caption.width + 8
                width: Math.max(0, parent.width - 12 - x)
                height: 1
                color: Colors.divider
            }
        }
    }

    SwipeActionRow {
        id: swipeRow
        width: root.width
        implicitHeight: Math.max(60, label.implicitHeight + 28)

        onEdit: root.edit()
        onRemove: root.remove()
        onPressAndHold: root.pressAndHold()
        onReleased: root.released()
        // The row takes the presses for sliding; a second click soon after
        // the first is a double click.
        property double lastClick: 0
        onClicked: {
            var now = Date.now()
            // Qt.styleHints is a QStyleHints, which Qt 6.4's lint does not
            // know.
            if (now - lastClick <= Qt.styleHints.mouseDoubleClickInterval) { // qmllint disable type
                lastClick = 0
                root.doubleClicked()
            } else {
                lastClick = now
                root.clicked()
            }
        }

        Accessible.role: Accessible.ListItem
        // The done state is in the name: a screen reader need not announce
        // a list item's checked state.
        Accessible.name: root.isTop ? qsTr("%1, next to-do").arg(root.itemText)
                                    : (root.isDone ? qsTr("%1, done").arg(root.itemText) : root.itemText)
        Accessible.checkable: true
        Accessible.checked: root.isDone
        Accessible.selectable: true
        Accessible.selected: root.isCurrentRow
        Accessible.focusable: true
        Accessible.focused: root.isCurrentRow && root.listFocused

        background: Item {}

        RowDragHandler {
            id: dragHandler
        }

        // The ids make the content at once instead of at the end of the
        // row's creation: no difference here, nothing else is made in its
        // place.
        contentItem: Item { // qmllint disable deferred-property-id
            Rectangle {
                objectName: "itemBox"
                x: 8
                y: 4
                width: parent.width - 16
                height: parent.height - 8
                radius: 10
                color: root.boxColor

                RowLayout {
                    x: 14
                    width: parent.width - 20
                    height: parent.height
                    spacing: 8

                    Text {
                        id: label
                        objectName: "itemTextLabel"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        verticalAlignment: Text.AlignVCenter
                        text: root.itemText
                        color: root.isDone ? Colors.doneRowText : Colors.rowText
                        font.family: "BookAntiqua"
                        font.pixelSize: 18
                        font.strikeout: root.isDone
                        wrapMode: Text.Wrap
                    }

                    CheckBox {
                        id: checkBox
                        objectName: "checkBox"
                        // The stored flag decides; a click only asks to toggle
                        // it. It stays checkable so that it is announced as
                        // a check box.
                        checked: root.isDone
                        nextCheckState: function() { return checkState }
                        focusPolicy: Qt.NoFocus
                        Accessible.name: qsTr("Done: %1").arg(root.itemText)
                        implicitWidth: 40
                        implicitHeight: 40
                        Layout.alignment: Qt.AlignVCenter
                        padding: 0
                        onClicked: root.check()
                        indicator: Rectangle {
                            x: (checkBox.width - width) / 2
                            y: (checkBox.height - height) / 2
                            implicitWidth: 26
                            implicitHeight: 26
                            radius: width / 2
                            color: checkBox.checked ? "white" : "transparent"
                            border.width: 2
                            border.color: checkBox.checked ? "white" : "#212121"

                            // The tick, made once the box is checked.
                            Loader {
                                anchors.centerIn: parent
                                active: checkBox.checked
                                sourceComponent: ShapeIcon {
                                    width: 18
                                    height: 18
                                    kind: "check"
                                    color: Colors.doneRow
                                }
                            }
                        }
                        contentItem: Item {}
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "nextTodoLineBelow"
        visible: root.isTop
        x: 12
        width: root.width - 24
        height: visible ? 1 : 0
        color: Colors.divider
    }
}
