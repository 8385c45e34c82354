import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The search field over the item list: the list shows only the to-dos
// whose text contains what is typed (and, under them, those of the other
// queues). Escape or the close button clears and
// closes it (dismissed); Enter takes the user to the found row (accepted);
// Down passes the keys to the list (toList).
Rectangle {
    id: bar

    readonly property alias field: field
    readonly property alias text: field.text

    signal dismissed()
    signal accepted()
    signal toList()

    implicitHeight: 56
    color: Colors.findBar

    // Clears the field and gives it the keys.
    function start() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }
    function clear() {
        field.clear()
    }

    ShapeIcon {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        kind: "search"
        color: Colors.hintText
    }

    TextField {
        id: field
        objectName: "findField"
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.leftMargin: 44
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: qsTr("Find a to-do")
        placeholderTextColor: Colors.placeholderText
        color: Colors.text
        font.family: "BookAntiqua"
        font.pixelSize: 17
        selectByMouse: true
        leftPadding: 8
        rightPadding: 8
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Find to-dos")
        background: Rectangle {
            implicitHeight: 40
            radius: 4
            color: Colors.surface
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? field.Material.accentColor : Colors.fieldBorder
        }
        Keys.onEscapePressed: bar.dismissed()
        Keys.onReturnPressed: bar.accepted()
        Keys.onEnterPressed: bar.accepted()
        Keys.onDownPressed: bar.toList()
    }

    ToolButton {
        id: closeButton
        objectName: "closeFindButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        Accessible.name: qsTr("Close find")
        focusPolicy: Qt.TabFocus
        FocusFrame { shown: closeButton.activeFocus; anchors.margins: 2 }
        contentItem: Item {
            ShapeIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                kind: "close"
                color: Colors.secondaryText
            }
        }
        onClicked: bar.dismissed()
    }
}
