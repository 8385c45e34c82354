import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// The side drawer of the queues: the heading, the reorderable list of the
// queues (or the words that there is none) and the "Add" button. Its
// content is made the first time it opens.
Drawer {
    id: drawer
    objectName: "drawer"

    required property MyHomePageState home
    // The drawer's content is made when the drawer first opens (null until
    // then); the content sets them as it is made.
    property ReorderableList list: null
    property Button _addButton: null

    // A row's context menu is asked for by a click at `position` in `row`
    // (its key is a command, HomeCommands.queueRowMenu).
    signal menuRequested(int index, Item row, var position)

    edge: Qt.LeftEdge
    // A row being pressed may be slid sideways: that slide must not
    // close the drawer.
    interactive: !(list && list.pointerDown)
    background: Rectangle { color: Colors.drawer }
    // Assistive technology sees the drawer as a dialog: named after its
    // heading.
    Component.onCompleted: contentItem.parent.title = qsTr("Queues")
    // The keys go to the queue list while the drawer is open.
    onOpened: {
        if (list.visible)
            list.currentIndex = home.selectedQueue
        takeFocus()
    }
    // Opening by a button, a key or a slide from the edge.
    onAboutToShow: drawerContent.active = true

    Loader {
        id: drawerContent
        active: false
        anchors.fill: parent
        sourceComponent: ColumnLayout {
            id: content
            // The Loader makes it in this file's context, where the drawer
            // is in reach; qmllint 6.4 does not follow ids into a component.
            readonly property QueueDrawer owner: drawer // qmllint disable unqualified
            spacing: 0
            Component.onCompleted: {
                content.owner.list = queueList
                content.owner._addButton = addQueueButton
            }

            Text {
                objectName: "queuesHeading"
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 12
                text: qsTr("Queues")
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
                    visible: content.owner.home.selectedQueue === -1
                    anchors.centerIn: parent
                    text: qsTr("Add a new queue")
                    color: "white"
                    font.family: "BookAntiqua"
                    font.pixelSize: 18
                }

                ReorderableList {
                    id: queueList
                    objectName: "queueList"
                    visible: content.owner.home.selectedQueue !== -1
                    anchors.fill: parent
                    clip: true
                    model: content.owner.home.queues
                    markColor: "white"
                    listName: qsTr("Queues")
                    onMoved: (from, to) => content.owner.home.updateQueueOrder(from, to)
                    onContextClicked: (i, row, position) => content.owner.menuRequested(i, row, position)

                    delegate: Queue {
                        id: queueRow
                        required property int index
                        required queueName
                        required isCurrent
                        required toDoCount
                        // As the content above, for the list's rows.
                        readonly property QueueDrawer owner: drawer // qmllint disable unqualified
                        readonly property ReorderableList queues: owner.list
                        readonly property int rowIndex: index
                        readonly property string rowKey: String(index)
                        isCurrentRow: ListView.isCurrentItem
                        listFocused: queueRow.queues.activeFocus

                        width: ListView.view.width
                        z: queueRow.queues.dragFrom === index ? 2 : 1
                        onYChanged: queueRow.queues.rowPlaced()
                        transform: Translate { y: queueRow.queues.offsetOf(queueRow.rowIndex) }
                        swipe.enabled: queueRow.queues.dragFrom < 0

                        onClicked: {
                            queues.makeCurrent(index)
                            owner.home.changeQueue(index)
                        }
                        onEdit: owner.home.editQueue(index, owner.home.queueName(index))
                        onRemove: owner.home.deleteQueueConfirm(index)
                        onPressAndHold: queueDrag.start()

                        RowDragHandler {
                            id: queueDrag
                            list: queueRow.queues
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
                text: qsTr("Add")
                Accessible.name: qsTr("Add queue")
                font.family: "BookAntiqua"
                font.capitalization: Font.MixedCase
                font.pixelSize: 18
                contentItem: Text {
                    text: addQueueButton.text
                    font: addQueueButton.font
                    color: Colors.onAccent(addQueueButton.Material.accentColor)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 120
                    implicitHeight: 44
                    radius: 6
                    color: addQueueButton.down ? Qt.darker(addQueueButton.Material.accentColor, 1.2) : addQueueButton.Material.accentColor
                    FocusFrame { shown: addQueueButton.activeFocus; markColor: "white" }
                }
                onClicked: content.owner.home.newQueue()
            }
        }
    }

    // The keys go to the queue list, or to the "Add" button when there is
    // no queue.
    function takeFocus() {
        if (list.visible)
            list.forceActiveFocus()
        else
            _addButton.forceActiveFocus()
    }
}
