import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The home screen's top bar: the button of the queues' drawer, the title
// with the logo, and the button of the menu of more actions.
ToolBar {
    id: topBar
    // Under this button the menu of more actions opens.
    readonly property alias moreButton: moreButton
    signal menuClicked()
    signal moreClicked()

    Material.elevation: 0
    // The style's own colours; the bar is drawn flat (the style's shadow
    // does not draw under the software renderer).
    background: Rectangle { color: topBar.Material.primaryColor }
    height: 56

    ToolButton {
        id: menuButton
        objectName: "menuButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        Accessible.name: qsTr("Queues")
        FocusFrame { shown: menuButton.activeFocus; markColor: "white"; anchors.margins: 2 }
        contentItem: Item {
            ShapeIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                kind: "menu"
                color: "white"
            }
        }
        onClicked: topBar.menuClicked()
    }

    ToolButton {
        id: moreButton
        objectName: "moreButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        Accessible.name: qsTr("More actions")
        FocusFrame { shown: moreButton.activeFocus; markColor: "white"; anchors.margins: 2 }
        contentItem: Item {
            ShapeIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                kind: "more"
                color: "white"
            }
        }
        onClicked: topBar.moreClicked()
    }

    Row {
        anchors.centerIn: parent
        spacing: 8

        Text {
            id: title
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Todo")
            color: "white"
            font.family: "BookAntiqua"
            font.bold: true
            font.pixelSize: 24
        }
        Image {
            objectName: "logo"
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/lib/images/iconTransparent2ForApp.png"
            width: 32
            height: 32
            sourceSize.width: 64
            sourceSize.height: 64
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }
}
