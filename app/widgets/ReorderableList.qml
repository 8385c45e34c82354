import QtQuick
import QtQuick.Controls
import Todo

// A vertical list whose rows are reordered by dragging them after a long
// press. Each row carries a RowDragHandler, which starts the drag on the
// row's long press and reports the pointer; the pointer then carries the row, the rows in between step
// aside, the list scrolls when the pointer nears its top or bottom edge, and
// on release moved(from, to) reports the drop. `to` counts positions in the
// list as it was before the move: the number of rows whose centre lies above
// the centre of the dragged row, the footer included when countsFooter is
// set (so a drop below the footer reports count + 1). While a row is
// dragged every row is kept alive, so the dragged row stays under the
// pointer while the list scrolls.
//
// With the keyboard focus the list has a current row, marked once the keys
// have been used: Up/Down, Home/End and Page Up/Page Down move it; the keys
// that act on it are the owner's commands (a move by the keys reported
// through moved(), like a drop). The current row is kept in sight, clear of
// `bottomClearance` pixels at the bottom (where a floating button may lie),
// and a row that was just dropped becomes current. For assistive
// technology the list is a list named `listName`, its rows in the order
// they are shown. With `reorderable` off (while the rows shown are a
// selection, say) rows are not dragged.
ListView {
    id: list

    property string listName
    property real bottomClearance: 0

    signal moved(int from, int to)
    // A right click on row `index` (the item `row`), at `position` in it.
    signal contextClicked(int index, Item row, point position)

    // Whether the keys have been used, so that the current row is marked.
    property bool keyboardUsed: false
    property color markColor: Colors.listMark

    property bool countsFooter: false
    property bool reorderable: true
    // Index of the dragged row, -1 when no drag runs.
    property int dragFrom: -1
    property int dragTo: -1
    property Item dragItem: null
    // Displacement of the dragged row from its place in the list.
    property real dragOffset: 0
    // Whether a pointer is down on a row of the list.
    property bool pointerDown: false
    // Height of the band at each edge in which the list scrolls.
    property real scrollEdge: 56

    property real _grabY: 0
    property real _pointerY: 0

    interactive: dragFrom < 0
    boundsBehavior: Flickable.StopAtBounds
    highlightRangeMode: ListView.ApplyRange
    preferredHighlightBegin: 0
    preferredHighlightEnd: Math.max(0, height - bottomClearance)

    Accessible.role: Accessible.List
    Accessible.name: listName

    // Shown while the rows overflow the list, not only while scrolling:
    // how long the list is and where its view lies stay visible.
    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        objectName: "scrollBar"
        policy: scrollBar.size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    // Rows are made as they come into sight; their order among the
    // children is put right once the positions have settled.
    property bool _orderPending: false
    function rowPlaced() {
        if (_orderPending)
            return
        _orderPending = true
        // Qt.callLater is a function; Qt 6.4's lint takes it for a property.
        Qt.callLater(function() { // qmllint disable type
            list._orderPending = false
            ListAccessibility.sortByPosition(list.contentItem)
        })
    }
    onCountChanged: rowPlaced()

    // The item of a row that assistive technology sees as the row: the
    // delegate's `accessibleRow` when it has one.
    function _accessibleRow(item) {
        return item && item.accessibleRow ? item.accessibleRow : item
    }
    function _announceCurrent() {
        if (activeFocus && currentItem)
            ListAccessibility.announceFocus(_accessibleRow(currentItem))
    }
    onCurrentItemChanged: _announceCurrent()

    // A click or a tap on row `index`: it becomes current and the list
    // takes the keyboard focus.
    function makeCurrent(index) {
        currentIndex = index
        forceActiveFocus(Qt.MouseFocusReason)
    }
    onActiveFocusChanged: _announceCurrent()
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightMoveDuration: 0
    highlightFollowsCurrentItem: true
    highlight: Rectangle {
        id: mark
        // The list makes it in this file's context, where the list is in
        // reach; qmllint 6.4 does not follow ids into a component.
        readonly property ReorderableList owner: list // qmllint disable unqualified
        objectName: "currentRowMark"
        z: 3
        visible: mark.owner.keyboardUsed && mark.owner.activeFocus && mark.owner.dragFrom < 0
        color: "transparent"
        radius: 10
        border.width: 2
        border.color: mark.owner.markColor
    }

    property int _cacheBeforeDrag: 0

    // Over the rows, so that a right click reaches it before a row takes it
    // as a click; every other press goes on to the rows.
    MouseArea {
        anchors.fill: parent
        z: 100
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => {
            var index = list.indexAt(mouse.x + list.contentX, mouse.y + list.contentY)
            var row = index >= 0 ? list.itemAtIndex(index) : null
            if (row !== null)
                list.contextClicked(index, row, list.mapToItem(row, mouse.x, mouse.y))
        }
    }

    // The rows' own keys (Space, Enter, F2, Delete, Alt+Up/Down, the menu
    // key) are commands (HomeCommands), whose shortcuts take them before
    // the list sees them: they mark the current row all the same.
    Keys.onShortcutOverride: keyboardUsed = true
    Keys.onPressed: (event) => {
        var index = currentIndex
        var plain = event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
        keyboardUsed = true
        if (count === 0 || index < 0 || dragFrom >= 0)
            return
        if (plain && event.key === Qt.Key_Home) {
            currentIndex = 0
        } else if (plain && event.key === Qt.Key_End) {
            currentIndex = count - 1
        } else if (plain && (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown)) {
            var rowHeight = currentItem ? Math.max(1, currentItem.height + spacing) : 60
            var step = Math.max(1, Math.floor((height - bottomClearance) / rowHeight))
            var next = index + (event.key === Qt.Key_PageUp ? -step : step)
            currentIndex = Math.max(0, Math.min(count - 1, next))
        } else if (event.modifiers === Qt.AltModifier && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            // A move that cannot be made (the first row up, the last
            // down): taken, so that the keys do not move the current row
            // either.
        } else {
            return
        }
        event.accepted = true
    }

    // How far row `index` (count for the footer) steps aside for the drag.
    function shiftOf(index) {
        if (dragFrom < 0 || index === dragFrom || dragItem === null)
            return 0
        var step = dragItem.height + spacing
        if (dragTo > dragFrom && index > dragFrom && index < dragTo)
            return -step
        if (dragTo < dragFrom && index >= dragTo && index < dragFrom)
            return step
        return 0
    }

    // The offset to give to row `index`: the drag's for the dragged row,
    // the step aside for the others.
    function offsetOf(index) {
        return index === dragFrom ? dragOffset : shiftOf(index)
    }

    // Starts dragging row `index` (the item `row`), held at `scenePoint`.
    function startDrag(index, row, scenePoint) {
        if (!reorderable || dragFrom >= 0 || index < 0 || index >= count)
            return
        var p = mapFromItem(null, scenePoint.x, scenePoint.y)
        _pointerY = p.y
        _grabY = p.y + contentY - row.y
        // Rows that scroll out of sight are normally released; the dragged
        // one must live on under the pointer.
        _cacheBeforeDrag = cacheBuffer
        cacheBuffer = Math.max(cacheBuffer, Math.ceil(contentHeight + height))
        dragItem = row
        dragFrom = index
        dragTo = index
        _update()
    }

    function cancelDrag() {
        if (dragFrom >= 0)
            cacheBuffer = _cacheBeforeDrag
        dragFrom = -1
        dragTo = -1
        dragItem = null
        dragOffset = 0
    }

    // The pointer that holds the dragged row moved to `scenePoint`.
    function trackPointer(scenePoint) {
        if (dragFrom < 0)
            return
        _pointerY = mapFromItem(null, scenePoint.x, scenePoint.y).y
        _update()
    }

    // The pointer was released: the row is dropped.
    function endDrag() {
        if (dragFrom < 0)
            return
        _update()
        var from = dragFrom
        var to = dragTo
        cancelDrag()
        moved(from, to)
        currentIndex = Math.max(0, Math.min(count - 1, from < to ? to - 1 : to))
    }

    function _update() {
        if (dragFrom < 0 || dragItem === null)
            return
        // Everything in the coordinates of the list's content.
        var rowTop = _pointerY + contentY - _grabY
        dragOffset = rowTop - dragItem.y
        var centre = rowTop + dragItem.height / 2
        var firstShown = indexAt(0, contentY)
        var above = 0
        for (var i = 0; i < count; ++i) {
            var item = itemAtIndex(i)
            if (item) {
                if (item.y + item.height / 2 < centre)
                    ++above
            } else if (firstShown >= 0 && i < firstShown) {
                ++above
            }
        }
        if (countsFooter && footerItem && footerItem.y + footerItem.height / 2 < centre)
            ++above
        dragTo = above
    }

    // Scrolls while the dragged row is held near an edge.
    Timer {
        interval: 16
        repeat: true
        running: list.dragFrom >= 0
        onTriggered: {
            var step = 0
            if (list._pointerY < list.scrollEdge)
                step = -Math.ceil((list.scrollEdge - list._pointerY) / 4)
            else if (list._pointerY > list.height - list.scrollEdge)
                step = Math.ceil((list._pointerY - (list.height - list.scrollEdge)) / 4)
            if (step === 0)
                return
            var lowest = list.originY
            var highest = Math.max(lowest, list.originY + list.contentHeight - list.height)
            var next = Math.max(lowest, Math.min(highest, list.contentY + step))
            if (next !== list.contentY) {
                list.contentY = next
                list._update()
            }
        }
    }
}
