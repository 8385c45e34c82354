import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The home screen's body: the items of the current queue (or the words
// that there is none), the find bar over them while Find is open, the hint
// in an empty list, and the round add button. Find is kept here: while it
// filters, the list shows a selection of the items, so that its row
// numbers are not the items' positions (itemIndex).
Item {
    id: pane

    required property MyHomePageState home
    // The height of what lies over the top of the pane.
    property real topInset: 0
    readonly property alias list: itemList

    // A row's context menu is asked for by a click at `position` in `row`
    // (its key is a command, HomeCommands.itemRowMenu).
    signal menuRequested(int index, Item row, var position)

    // Whether the find bar is open, and whether it filters the rows (its
    // field is not empty).
    property bool finding: false
    readonly property bool filtering: finding && home.foundItems.filtering
    readonly property FindBar findBar: findBarSpace.item as FindBar
    // While Find filters: the to-dos of the other queues that match, as
    // maps of queue, queueName, item, text and done. Read again after each
    // change of the queues (_queuesChanged).
    property int _queuesChanged: 0
    readonly property var otherMatches: filtering && _queuesChanged >= 0
                                        ? home.matchesInOtherQueues(home.foundItems.query) : []
    Connections {
        target: pane.home.queues
        function onDataChanged() { pane._queuesChanged++ }
        function onRowsInserted() { pane._queuesChanged++ }
        function onRowsRemoved() { pane._queuesChanged++ }
        function onRowsMoved() { pane._queuesChanged++ }
        function onModelReset() { pane._queuesChanged++ }
    }
    Connections {
        target: pane.home
        function onSelectedQueueChanged() { pane._queuesChanged++ }
    }

    Text {
        objectName: "noQueueText"
        visible: pane.home.selectedQueue === -1
        anchors.centerIn: parent
        text: qsTr("Add a new queue.")
        color: Colors.secondaryText
        font.family: "BookAntiqua"
        font.pixelSize: 20
    }

    // The find bar's space: empty until Find is first opened.
    Loader {
        id: findBarSpace
        active: false
        source: "utilities/FindBar.qml"
        visible: pane.finding && pane.home.selectedQueue !== -1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: pane.topInset
        height: visible ? implicitHeight : 0
        // Above the list: a list does not clip its rows, and those scrolled
        // past its top would be drawn over the bar.
        z: 1
        onLoaded: item.objectName = "findBar"
    }
    Connections {
        target: findBarSpace.item
        function onTextChanged() { pane.home.foundItems.query = pane.findBar.text }
        function onDismissed() { pane.closeFind(true) }
        function onAccepted() {
            if (itemList.count === 0 && pane.otherMatches.length > 0)
                pane.goToOtherMatch(pane.otherMatches[0])
            else
                pane.goToFound(itemList.currentIndex >= 0 ? itemList.currentIndex : 0)
        }
        function onToList() {
            if (itemList.count === 0) {
                pane.focusOtherMatch(0)
                return
            }
            itemList.keyboardUsed = true
            itemList.forceActiveFocus()
        }
    }

    ReorderableList {
        id: itemList
        objectName: "itemList"
        visible: pane.home.selectedQueue !== -1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: findBarSpace.visible ? findBarSpace.bottom : parent.top
        anchors.topMargin: findBarSpace.visible ? 0 : pane.topInset
        // While Find filters, the rows are the found items, and they stay
        // in their order: moving them waits until Find is closed.
        model: pane.filtering ? pane.home.foundItems : pane.home.items
        reorderable: !pane.filtering
        countsFooter: true
        topMargin: 8
        focus: true
        listName: qsTr("To-dos")
        // The round add button floats over the bottom of the list.
        bottomClearance: 80
        onMoved: (from, to) => pane.home.updateItemOrder(from, to)
        Keys.onEscapePressed: (event) => {
            if (pane.finding)
                pane.closeFind(true)
            else
                event.accepted = false
        }
        onContextClicked: (i, row, position) => pane.menuRequested(i, row, position)

        delegate: ToDoItem {
            id: itemRow
            required property int index
            required itemText
            required isDone
            required isTop
            // The list makes its rows in this file's context, where the pane
            // is in reach; qmllint 6.4 does not follow ids into a delegate.
            readonly property ItemListPane itemPane: pane // qmllint disable unqualified
            readonly property int rowIndex: index
            readonly property string rowKey: String(index)
            isCurrentRow: ListView.isCurrentItem
            listFocused: itemRow.itemPane.list.activeFocus

            width: ListView.view.width
            z: itemRow.itemPane.list.dragFrom === index ? 2 : 1
            onYChanged: itemRow.itemPane.list.rowPlaced()
            transform: Translate { y: itemRow.itemPane.list.offsetOf(itemRow.rowIndex) }
            swipeRow.swipe.enabled: itemRow.itemPane.list.dragFrom < 0

            onCheck: {
                itemPane.list.makeCurrent(index)
                itemPane.home.checkBoxChanged(itemPane.itemIndex(index))
            }
            onEdit: itemPane.editItem(index)
            onRemove: itemPane.home.deleteItem(itemPane.itemIndex(index))
            onClicked: itemPane.list.makeCurrent(index)
            onDoubleClicked: itemPane.editItem(index)
            dragHandler.list: itemRow.itemPane.list
            dragHandler.row: itemRow
            dragHandler.index: rowIndex
            onPressAndHold: dragHandler.start()
        }

        // The blank row under the items: room for the add button; it cannot
        // be dragged.
        // While Find filters, the matches in the other queues come first,
        // each naming its queue; a click or Enter goes there.
        footer: Item {
            id: blankRow
            objectName: "blankRow"
            // The list makes it in this file's context, where the pane is in
            // reach; qmllint 6.4 does not follow ids into a component.
            readonly property ItemListPane itemPane: pane // qmllint disable unqualified
            readonly property string rowKey: String(blankRow.itemPane.list.count)
            width: ListView.view ? ListView.view.width : 0
            height: otherQueues.height + 70
            z: 0
            transform: Translate { y: blankRow.itemPane.list.shiftOf(blankRow.itemPane.list.count) }

            Column {
                id: otherQueues
                objectName: "otherQueueMatches"
                width: parent.width
                visible: blankRow.itemPane.otherMatches.length > 0
                height: visible ? implicitHeight : 0
                Accessible.role: Accessible.List
                Accessible.name: otherQueuesTitle.text

                Text {
                    id: otherQueuesTitle
                    x: 16
                    width: parent.width - 32
                    topPadding: 16
                    bottomPadding: 4
                    text: qsTr("In other queues")
                    color: Colors.hintText
                    font.family: "BookAntiqua"
                    font.pixelSize: 15
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    id: otherMatchRows
                    objectName: "otherMatchRows"
                    model: blankRow.itemPane.otherMatches
                    delegate: ItemDelegate {
                        id: match
                        required property var modelData
                        required property int index
                        // As the blank row above.
                        readonly property ItemListPane itemPane: pane // qmllint disable unqualified
                        objectName: "otherMatch"
                        width: match.itemPane.list.width
                        leftPadding: 16
                        rightPadding: 16
                        text: modelData.text
                        Accessible.role: Accessible.ListItem
                        Accessible.name: qsTr("%1, in %2").arg(modelData.text).arg(modelData.queueName)
                        // The id makes the content at once instead of at the
                        // end of the row's creation: no difference here,
                        // nothing else is made in its place.
                        contentItem: Row { // qmllint disable deferred-property-id
                            spacing: 12
                            Text {
                                width: Math.min(implicitWidth, match.availableWidth - queueLabel.width - 12)
                                text: match.modelData.text
                                elide: Text.ElideRight
                                color: Colors.text
                                font.family: "BookAntiqua"
                                font.pixelSize: 17
                                font.strikeout: match.modelData.done
                            }
                            Text {
                                id: queueLabel
                                text: qsTr("in \u201C%1\u201D").arg(match.modelData.queueName)
                                color: Colors.hintText
                                font.family: "BookAntiqua"
                                font.pixelSize: 15
                            }
                        }
                        FocusFrame { shown: match.visualFocus }
                        onClicked: itemPane.goToOtherMatch(modelData)
                        Keys.onReturnPressed: itemPane.goToOtherMatch(modelData)
                        Keys.onEnterPressed: itemPane.goToOtherMatch(modelData)
                        Keys.onSpacePressed: itemPane.goToOtherMatch(modelData)
                        Keys.onDownPressed: itemPane.focusOtherMatch(index + 1)
                        Keys.onUpPressed: {
                            if (index > 0)
                                itemPane.focusOtherMatch(index - 1)
                            else
                                itemPane.findBar.start()
                        }
                        Keys.onEscapePressed: itemPane.closeFind(true)
                    }
                }
            }
        }
    }

    // An empty queue, or nothing found: said in the list's space, above the
    // add button.
    Text {
        id: emptyHint
        objectName: "emptyHint"
        visible: pane.home.selectedQueue !== -1 && itemList.count === 0 && pane.otherMatches.length === 0
        x: 24
        width: parent.width - 48
        y: itemList.y + Math.max(16, (itemList.height - 80 - height) / 2)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: pane.filtering ? qsTr("No to-do here contains \u201C%1\u201D.").arg(pane.home.foundItems.query)
                             : qsTr("Nothing to do \u2014 add a to-do with +")
        color: Colors.hintText
        font.family: "BookAntiqua"
        font.pixelSize: 18
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RoundButton {
        id: addButton
        objectName: "addButton"
        visible: pane.home.selectedQueue !== -1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: 56
        height: 56
        Accessible.name: qsTr("Add to-do")
        background: Rectangle {
            radius: width / 2
            color: addButton.down ? Qt.darker(addButton.Material.accentColor, 1.2) : addButton.Material.accentColor
            FocusFrame { shown: addButton.activeFocus; radius: width / 2 }
        }
        contentItem: Item {
            ShapeIcon {
                anchors.centerIn: parent
                width: 28
                height: 28
                kind: "plus"
                color: Colors.onAccent(addButton.Material.accentColor)
            }
        }
        onClicked: pane.home.enqueue()
    }

    // ---------------------------------------------------------------- find

    // The item that item-list row `row` shows.
    function itemIndex(row) {
        return filtering ? home.foundItems.sourceRow(row) : row
    }

    function editItem(row) {
        var item = itemIndex(row)
        home.edit(item, home.itemText(item))
    }

    // The item that was current when Find opened, to go back to.
    property int _itemBeforeFind: -1

    function openFind() {
        if (home.selectedQueue === -1)
            return
        findBarSpace.active = true
        if (!finding) {
            _itemBeforeFind = itemList.currentIndex
            finding = true
        }
        findBar.start()
    }

    // Clears and closes Find; with `back`, the item that was current before
    // is current again.
    function closeFind(back) {
        if (!finding)
            return
        // The list shows all items again before the filter lets them in,
        // so that it does not take their return for rows being added.
        finding = false
        findBar.clear()
        if (back && _itemBeforeFind >= 0)
            itemList.currentIndex = Math.min(_itemBeforeFind, itemList.count - 1)
        itemList.forceActiveFocus()
    }

    // Closes Find and makes the item shown at row `row` current in the
    // whole list, in sight.
    function goToFound(row) {
        var item = itemIndex(row)
        closeFind(false)
        if (item < 0)
            return
        itemList.keyboardUsed = true
        itemList.currentIndex = item
        itemList.positionViewAtIndex(item, ListView.Contain)
    }

    // Gives the keys to the found to-do of another queue at `index`.
    function focusOtherMatch(index) {
        var footer = itemList.footerItem
        var rows = footer ? _findRows(footer) : null
        if (rows === null || index < 0 || index >= rows.count)
            return
        var row = rows.itemAt(index)
        row.forceActiveFocus(Qt.TabFocusReason)
        // In sight, above the add button.
        var top = row.mapToItem(itemList.contentItem, 0, 0).y
        if (top < itemList.contentY)
            itemList.contentY = top
        else if (top + row.height > itemList.contentY + itemList.height - itemList.bottomClearance)
            itemList.contentY = top + row.height - itemList.height + itemList.bottomClearance
    }
    function _findRows(item) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.objectName === "otherMatchRows")
                return child
            var found = _findRows(child)
            if (found !== null)
                return found
        }
        return null
    }

    // Goes to a to-do of another queue that Find found: that queue becomes
    // current (a change that undo takes back) with the to-do current in it.
    property int _itemAfterReset: -1
    function goToOtherMatch(match) {
        closeFind(false)
        _itemAfterReset = match.item
        home.changeQueue(match.queue)
    }

    // At start the keys go to the item list, with the next to-do (or the
    // first row) current; so after choosing another queue. A row that
    // appears (added, or back by an undo) becomes current, and with it
    // comes into sight.
    Component.onCompleted: {
        itemList.currentIndex = _startRow()
        itemList.forceActiveFocus()
    }
    function _startRow() {
        if (itemList.count === 0)
            return -1
        return home.top >= 0 && home.top < itemList.count ? home.top : 0
    }
    Connections {
        // The rows the list shows: the found ones while Find filters.
        target: itemList.model
        function onRowsInserted(parent, first, last) {
            // Qt.callLater is a function; Qt 6.4's lint takes it for a
            // property.
            Qt.callLater(function() { itemList.currentIndex = first }) // qmllint disable type
        }
        function onModelReset() {
            Qt.callLater(function() { // qmllint disable type
                var item = pane._itemAfterReset
                pane._itemAfterReset = -1
                if (item < 0 || item >= itemList.count) {
                    itemList.currentIndex = pane._startRow()
                    return
                }
                itemList.keyboardUsed = true
                itemList.currentIndex = item
                itemList.positionViewAtIndex(item, ListView.Contain)
                itemList.forceActiveFocus()
            })
        }
    }
}
