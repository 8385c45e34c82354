import QtQuick
import QtQuick.Controls

// A row's context menu, named for assistive technology. It closes at once,
// so that it can be opened again right away. Its list is the style's, but
// the scroll indicator, which says nothing, is hidden from assistive
// technology.
Menu {
    id: contextMenu
    property string name
    exit: Transition {}
    // As wide as its widest entry with its keys, and at least the style's
    // width.
    implicitWidth: Math.max(200, _widestEntry() + leftPadding + rightPadding)
    function _widestEntry() {
        var widest = 0
        for (var i = 0; i < count; ++i) {
            var entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    Component.onCompleted: contentItem.parent.title = Qt.binding(function() { return contextMenu.name })
    contentItem: ListView {
        implicitHeight: contentHeight
        model: contextMenu.contentModel
        interactive: Window.window ? contentHeight + contextMenu.topPadding + contextMenu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: contextMenu.currentIndex
        ScrollIndicator.vertical: ScrollIndicator { Accessible.ignored: true }
    }
}
