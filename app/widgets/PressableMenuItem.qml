import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// A menu entry that assistive technology can press, like a click, with
// its keys (`shortcut`, in portable form: "Ctrl+M") shown at its end. An
// entry of a command (`action`, a Command) shows the command's keys.
MenuItem {
    id: menuItem
    property string shortcut: _keysOf(action)
    // Any action may be the entry's; only a Command has keys.
    function _keysOf(command) {
        return command && command.keys ? command.keys : ""
    }
    Accessible.name: menuItem.text
    Accessible.onPressAction: {
        if (menuItem.action)
            menuItem.action.trigger(menuItem)
        menuItem.triggered()
    }
    // The ids make the content at once instead of at the end of the item's
    // creation: no difference here, nothing else is made in its place.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: label.implicitWidth + (keys.text !== "" ? 24 + keys.implicitWidth + keys.anchors.rightMargin : 0)
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
        Text {
            id: label
            anchors.left: parent.left
            anchors.right: keys.text !== "" ? keys.left : parent.right
            anchors.rightMargin: keys.text !== "" ? 24 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: menuItem.text
            font: menuItem.font
            elide: Text.ElideRight
            color: menuItem.enabled ? menuItem.Material.foreground : menuItem.Material.hintTextColor
        }
        Text {
            id: keys
            objectName: "shortcutText"
            anchors.right: parent.right
            // Clear of a submenu's arrow.
            anchors.rightMargin: menuItem.subMenu ? 20 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: menuItem.shortcut !== "" ? ShortcutGuide.keyText(menuItem.shortcut) : ""
            font.family: menuItem.font.family
            font.pixelSize: menuItem.font.pixelSize - 1
            color: menuItem.Material.hintTextColor
        }
    }
}
