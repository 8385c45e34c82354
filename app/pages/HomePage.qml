import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// The only screen: the current queue's items in the body, the queues in a
// side drawer, and the dialogs over them. Everything shown comes from the
// state; gestures go to its operations.
Page {
    id: page

    readonly property MyHomePageState state: homeState
    readonly property alias drawer: drawer
    readonly property alias itemList: itemList
    readonly property alias queueList: queueList
    readonly property alias dialogBox: dialogBox
    readonly property alias editBox: editBox
    readonly property alias confirmationBox: confirmationBox
    readonly property alias addButton: addButton
    readonly property alias menuButton: menuButton

    font.family: "BookAntiqua"

    MyHomePageState {
        id: homeState
    }

    background: Rectangle { color: "#FAFAFA" }

    header: ToolBar {
        id: topBar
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
            contentItem: Item {
                ShapeIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    kind: "menu"
                    color: "white"
                }
            }
            onClicked: drawer.open()
        }

        Row {
            anchors.centerIn: parent
            spacing: 8

            Text {
                id: title
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: "Todo"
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

    // ---------------------------------------------------------------- body

    Text {
        objectName: "noQueueText"
        visible: homeState.selectedQueue === -1
        anchors.centerIn: parent
        text: "Add a new queue."
        color: "#424242"
        font.family: "BookAntiqua"
        font.pixelSize: 20
    }

    ReorderableList {
        id: itemList
        objectName: "itemList"
        visible: homeState.selectedQueue !== -1
        anchors.fill: parent
        model: homeState.items
        countsFooter: true
        topMargin: 8
        onMoved: (from, to) => homeState.updateItemOrder(from, to)

        delegate: ToDoItem {
            id: itemRow
            itemText: model.itemText
            isDone: model.isDone
            isTop: model.isTop
            readonly property int rowIndex: index
            readonly property string rowKey: String(index)

            width: ListView.view.width
            z: itemList.dragFrom === index ? 2 : 1
            transform: Translate { y: itemList.offsetOf(itemRow.rowIndex) }
            swipeRow.swipe.enabled: itemList.dragFrom < 0

            onCheck: homeState.checkBoxChanged(index)
            onEdit: homeState.edit(index, homeState.itemText(index))
            onRemove: homeState.deleteItem(index)
            dragHandler.list: itemList
            dragHandler.row: itemRow
            dragHandler.index: rowIndex
            onPressAndHold: dragHandler.start()
        }

        // The blank row under the items: room for the add button; it cannot
        // be dragged.
        footer: Item {
            id: blankRow
            objectName: "blankRow"
            readonly property string rowKey: String(itemList.count)
            width: ListView.view ? ListView.view.width : 0
            height: 70
            z: 0
            transform: Translate { y: itemList.shiftOf(itemList.count) }
        }
    }

    RoundButton {
        id: addButton
        objectName: "addButton"
        visible: homeState.selectedQueue !== -1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: 56
        height: 56
        background: Rectangle {
            radius: width / 2
            color: addButton.down ? Qt.darker(addButton.Material.accentColor, 1.2) : addButton.Material.accentColor
        }
        contentItem: Item {
            ShapeIcon {
                anchors.centerIn: parent
                width: 28
                height: 28
                kind: "plus"
                color: "white"
            }
        }
        onClicked: homeState.enqueue()
    }

    // ---------------------------------------------------------------- drawer

    Drawer {
        id: drawer
        objectName: "drawer"
        edge: Qt.LeftEdge
        width: Math.min(page.width * 0.8, 360)
        height: page.Window.height > 0 ? page.Window.height : page.height
        // A row being pressed may be slid sideways: that slide must not
        // close the drawer.
        interactive: !queueList.pointerDown
        background: Rectangle { color: "#212121" }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Text {
                objectName: "queuesHeading"
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 12
                text: "Queues"
                color: "white"
                font.family: "BookAntiqua"
                font.pixelSize: 26
                horizontalAlignment: Text.AlignHCenter
            }

            Rectangle {
                objectName: "divider"
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: "#757575"
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Text {
                    objectName: "noQueueDrawerText"
                    visible: homeState.selectedQueue === -1
                    anchors.centerIn: parent
                    text: "Add a new queue"
                    color: "white"
                    font.family: "BookAntiqua"
                    font.pixelSize: 18
                }

                ReorderableList {
                    id: queueList
                    objectName: "queueList"
                    visible: homeState.selectedQueue !== -1
                    anchors.fill: parent
                    clip: true
                    model: homeState.queues
                    onMoved: (from, to) => homeState.updateQueueOrder(from, to)

                    delegate: Queue {
                        id: queueRow
                        queueName: model.queueName
                        isCurrent: model.isCurrent
                        readonly property int rowIndex: index
            readonly property string rowKey: String(index)

                        width: ListView.view.width
                        z: queueList.dragFrom === index ? 2 : 1
                        transform: Translate { y: queueList.offsetOf(queueRow.rowIndex) }
                        swipe.enabled: queueList.dragFrom < 0

                        onClicked: homeState.changeQueue(index)
                        onEdit: homeState.editQueue(index, homeState.queueName(index))
                        onRemove: homeState.deleteQueueConfirm(index)
                        onPressAndHold: queueDrag.start()

                        RowDragHandler {
                            id: queueDrag
                            list: queueList
                            row: queueRow
                            index: queueRow.rowIndex
                        }
                    }
                }
            }

            Button {
                id: addQueueButton
                objectName: "addQueueButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.bottomMargin: 16
                text: "Add"
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 18
                contentItem: Text {
                    text: addQueueButton.text
                    font: addQueueButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 120
                    implicitHeight: 44
                    radius: 6
                    color: addQueueButton.down ? Qt.darker(addQueueButton.Material.accentColor, 1.2) : addQueueButton.Material.accentColor
                }
                onClicked: homeState.newQueue()
            }
        }
    }

    // ---------------------------------------------------------------- dialogs

    DialogBox {
        id: dialogBox
        inputText: homeState.inputText
        hint: homeState.dialogHint
        onInputTextEdited: (text) => homeState.inputText = text
        onSave: homeState.dialogSave()
        onAboutToHide: page._dismissed(MyHomePageState.DialogBoxDialog)
    }

    EditBox {
        id: editBox
        inputText: homeState.inputText
        hint: homeState.dialogHint
        onInputTextEdited: (text) => homeState.inputText = text
        onSave: homeState.dialogSave()
        onAboutToHide: page._dismissed(MyHomePageState.EditBoxDialog)
    }

    ConfirmationBox {
        id: confirmationBox
        onRemove: homeState.dialogDelete()
        onCancel: homeState.closeDialog()
        onAboutToHide: page._dismissed(MyHomePageState.ConfirmationBoxDialog)
    }

    // A dialog closed from outside (a press outside it, Escape) runs no
    // action; the state only learns that it is gone.
    function _dismissed(kind) {
        if (homeState.dialog === kind)
            homeState.closeDialog()
    }

    function _showDialog() {
        var shown = homeState.dialog
        var popups = [[dialogBox, MyHomePageState.DialogBoxDialog],
                      [editBox, MyHomePageState.EditBoxDialog],
                      [confirmationBox, MyHomePageState.ConfirmationBoxDialog]]
        for (var i = 0; i < popups.length; ++i) {
            var popup = popups[i][0]
            if (popups[i][1] === shown) {
                if (!popup.visible)
                    popup.open()
            } else if (popup.visible) {
                popup.close()
            }
        }
    }

    Connections {
        target: homeState
        function onDialogChanged() { page._showDialog() }
    }

    // ---------------------------------------------------------------- notice

    // A write that did not reach the disk: shown without stopping the user.
    Rectangle {
        id: notice
        objectName: "notice"
        visible: homeState.notice !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.bottomMargin: 80
        height: noticeText.implicitHeight + 24
        radius: 6
        color: "#323232"
        z: 5

        Text {
            id: noticeText
            anchors.fill: parent
            anchors.margins: 12
            text: homeState.notice
            color: "white"
            wrapMode: Text.Wrap
            font.family: "BookAntiqua"
            font.pixelSize: 15
        }

        MouseArea {
            anchors.fill: parent
            onClicked: homeState.clearNotice()
        }

        Timer {
            running: notice.visible
            interval: 8000
            onTriggered: homeState.clearNotice()
        }
    }
}
