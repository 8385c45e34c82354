import QtQuick

// Follows the pointer on one row of a ReorderableList: start() (from the
// row's long press) begins dragging the row, and every move and the release
// are passed to the list. It only watches, so the row keeps its own taps
// and swipes.
PointHandler {
    id: handler

    property var list: null
    property Item row: null
    property int index: -1

    target: null

    function start() {
        if (list && active)
            list.startDrag(index, row, point.scenePosition)
    }

    onPointChanged: {
        if (list && list.dragItem === row)
            list.trackPointer(point.scenePosition)
    }

    onActiveChanged: {
        if (!list)
            return
        list.pointerDown = active
        if (!active && list.dragItem === row)
            list.endDrag()
    }
}
