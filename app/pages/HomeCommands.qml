import QtQuick
import QtQuick.Controls
import Todo

// The home screen's commands, each declared once: the menus show them, the
// keys run them, and the keyboard shortcuts guide lists them in the order
// they are declared here, with the guide's lines that are no command
// (GuideLine) in their places. The keys run only while nothing is in the
// way (`free`: no dialog, no menu open); a row's keys only while its list
// has the keyboard focus and no row is being dragged.
QtObject {
    id: commands
    objectName: "homeCommands"

    required property MyHomePageState home
    required property ItemListPane pane
    required property HomeDialogs dialogs
    required property CloseGuard closeGuard
    required property QueueDrawer drawer
    property bool free: true

    // The menus these commands open, asked of the page's menus (HomeMenus,
    // which shows these commands in turn): a context menu of row `index`,
    // at its row `row`; the menu of queues to move item-list row `index`
    // to; the top bar's menu.
    signal itemMenuRequested(int index, Item row)
    signal queueMenuRequested(int index, Item row)
    signal moveMenuRequested(int index)
    signal moreMenuRequested()

    // The current row of the item list and of the queue list (-1 for none):
    // what the rows' commands act on. A row's menu makes its row current
    // as it opens.
    readonly property ReorderableList _items: pane.list
    readonly property int _item: _items.currentIndex < _items.count ? _items.currentIndex : -1
    readonly property bool _itemKeys: free && _rowKeys(_items, _focused)
    readonly property ReorderableList _queues: drawer.list
    readonly property int _queue: _queues !== null && _queues.currentIndex < _queues.count ? _queues.currentIndex : -1
    readonly property bool _queueKeys: free && _rowKeys(_queues, _focused)
    readonly property Item _focused: pane.Window.activeFocusItem
    // Whether a text field has the keys: its own copy and paste come first.
    readonly property bool _typing: _focused instanceof TextInput || _focused instanceof TextEdit

    // Whether the keys of `list`'s rows are for it: the list or its current
    // row has the focus (`focused`), not a control in its footer (such as a
    // match of Find in another queue, which answers Enter and Space
    // itself), and no row is being dragged.
    function _rowKeys(list, focused) {
        if (list === null || !list.activeFocus || list.dragFrom >= 0)
            return false
        for (var item = focused; item !== null && item !== list; item = item.parent) {
            if (item === list.currentItem)
                return true
        }
        return focused === list
    }

    // Moves row `index` of a list one place up (-1) or down (1), as a drop
    // just above the row it passes would; the current row follows it.
    function _moveRow(list, index, step) {
        var target = index + step
        if (index < 0 || target < 0 || target >= list.count)
            return
        list.moved(index, step < 0 ? target : target + 1)
        list.currentIndex = target
    }

    // The commands and the guide's other lines, in the order declared.
    function _declared() {
        var found = []
        for (var name in commands) {
            var value = commands[name]
            if (value !== null && typeof value === "object" && value.guideKeys !== undefined)
                found.push(value)
        }
        return found
    }
    // Every command.
    function commandList() {
        return _declared().filter(function(entry) { return entry.sequences !== undefined })
    }
    // The keyboard shortcuts guide: what to do and its keys, one map of
    // `action` and `keys` a line.
    function guideLines() {
        return _declared().filter(function(entry) { return entry.guide !== "" })
                          .map(function(entry) { return { action: entry.guide, keys: entry.guideKeys } })
    }

    readonly property Command newItem: Command {
        objectName: "newItemShortcut"
        // StandardKey comes with QtQuick (here and below); Qt 6.4's lint
        // does not find it.
        sequences: [StandardKey.New] // qmllint disable unqualified
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free
        onTriggered: commands.home.enqueue()
        guide: qsTr("Add an item")
        guideKeys: qsTr("Ctrl+N")
    }
    readonly property GuideLine _addSeveral: GuideLine {
        guide: qsTr("Add several items in a row")
        guideKeys: qsTr("Shift+Enter in the add dialog")
    }
    readonly property Command paste: Command {
        text: qsTr("Paste as to-dos")
        keys: "Ctrl+V"
        sequences: [StandardKey.Paste] // qmllint disable unqualified
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free && !commands.drawer.opened && !commands._typing
        onTriggered: commands.home.paste()
        guide: qsTr("Add items from the clipboard, one per line")
        guideKeys: qsTr("Ctrl+V")
    }
    readonly property Command copy: Command {
        text: qsTr("Copy")
        keys: "Ctrl+C"
        sequences: [StandardKey.Copy] // qmllint disable unqualified
        enabled: commands._items.count > 0
        keysActive: commands.free && !commands.drawer.opened && !commands._typing
        onTriggered: commands.home.copyItem(commands.pane.itemIndex(Math.max(0, commands._items.currentIndex)))
        guide: qsTr("Copy an item's text")
        guideKeys: qsTr("Ctrl+C")
    }

    // ------------------------------------------------- the current item

    readonly property Command editItem: Command {
        text: qsTr("Edit")
        keys: "F2"
        sequences: [keys]
        enabled: commands._item >= 0
        keysActive: commands._itemKeys
        onTriggered: commands.pane.editItem(commands._item)
        guide: qsTr("Edit an item")
        guideKeys: qsTr("Enter or F2")
    }
    // Enter edits too, but while Find filters it goes to the found item.
    readonly property Command openItem: Command {
        sequences: ["Return", "Enter"]
        enabled: commands._item >= 0
        keysActive: commands._itemKeys
        onTriggered: {
            if (commands.pane.filtering)
                commands.pane.goToFound(commands._item)
            else
                commands.pane.editItem(commands._item)
        }
        guideWith: commands.editItem
    }
    readonly property Command checkItem: Command {
        readonly property ToDoItem _row: commands._items.currentItem as ToDoItem
        text: _row !== null && _row.isDone ? qsTr("Mark not done") : qsTr("Mark done")
        keys: "Space"
        sequences: [keys]
        enabled: commands._item >= 0
        keysActive: commands._itemKeys
        onTriggered: commands.home.checkBoxChanged(commands.pane.itemIndex(commands._item))
        guide: qsTr("Check off an item, or undo that")
        guideKeys: qsTr("Space")
    }
    readonly property Command deleteItem: Command {
        text: qsTr("Delete")
        keys: "Delete"
        sequences: ["Del"]
        enabled: commands._item >= 0
        keysActive: commands._itemKeys
        onTriggered: commands.home.deleteItem(commands.pane.itemIndex(commands._item))
        guide: qsTr("Delete an item")
        guideKeys: qsTr("Delete")
    }
    // While Find filters, the rows shown are a selection: moving them waits.
    readonly property Command moveItemUp: Command {
        text: qsTr("Move up")
        keys: "Alt+Up"
        sequences: [keys]
        refusal: commands._items.reorderable ? "" : qsTr("Close Find to move items")
        enabled: refusal === "" && commands._item > 0
        keysActive: commands._itemKeys
        onTriggered: commands._moveRow(commands._items, commands._item, -1)
        onRefused: (why) => commands.home.showNotice(why)
        guide: qsTr("Move an item")
        guideKeys: qsTr("Alt+Up, Alt+Down")
    }
    readonly property Command moveItemDown: Command {
        text: qsTr("Move down")
        keys: "Alt+Down"
        sequences: [keys]
        refusal: commands.moveItemUp.refusal
        enabled: refusal === "" && commands._item >= 0 && commands._item < commands._items.count - 1
        keysActive: commands._itemKeys
        onTriggered: commands._moveRow(commands._items, commands._item, 1)
        onRefused: (why) => commands.home.showNotice(why)
        guideWith: commands.moveItemUp
    }
    readonly property Command moveTo: Command {
        keys: "Ctrl+M"
        sequences: [keys]
        enabled: commands._items.count > 0
        keysActive: commands.free && !commands.drawer.opened
        onTriggered: commands.moveMenuRequested(Math.max(0, commands._items.currentIndex))
        guide: qsTr("Move an item to another queue")
        guideKeys: qsTr("Ctrl+M, then choose the queue")
    }

    // ---------------------------------------------------------------------

    readonly property Command find: Command {
        text: qsTr("Find")
        keys: "Ctrl+F"
        sequences: [keys]
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free && !commands.drawer.opened
        onTriggered: commands.pane.openFind()
        guide: qsTr("Find an item, in this queue and the others")
        guideKeys: qsTr("Ctrl+F, then type; Enter goes to the found item, Down to the list and the other queues, Escape closes")
    }
    readonly property GuideLine _clearDone: GuideLine {
        guide: qsTr("Clear the done items of a queue")
        guideKeys: qsTr("F10, then Clear done; in the drawer: the menu key, then Clear done")
    }
    readonly property GuideLine _goToItem: GuideLine {
        guide: qsTr("Go to another item")
        guideKeys: qsTr("Up, Down, Home, End, Page Up, Page Down")
    }
    readonly property GuideLine _openQueues: GuideLine {
        guide: qsTr("Open the queues")
        guideKeys: qsTr("Tab to the menu button, then Space")
    }
    readonly property Command previousQueue: Command {
        sequences: ["Ctrl+PgUp"]
        enabled: commands.home.selectedQueue > 0
        keysActive: commands.free
        onTriggered: commands.home.changeQueue(commands.home.selectedQueue - 1)
        guide: qsTr("Choose a queue")
        guideKeys: qsTr("Ctrl+PageUp, Ctrl+PageDown (previous, next); Up, Down and Space or Enter in the drawer")
    }
    readonly property Command nextQueue: Command {
        sequences: ["Ctrl+PgDown"]
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free
        onTriggered: commands.home.changeQueue(commands.home.selectedQueue + 1)
        guideWith: commands.previousQueue
    }

    // ------------------------------------------- the drawer's current queue

    readonly property Command chooseQueue: Command {
        sequences: ["Space", "Return", "Enter"]
        enabled: commands._queue >= 0
        keysActive: commands._queueKeys
        onTriggered: commands.home.changeQueue(commands._queue)
        guideWith: commands.previousQueue
    }
    readonly property Command newQueue: Command {
        sequences: ["Ctrl+Shift+N"]
        keysActive: commands.free
        onTriggered: commands.home.newQueue()
        guide: qsTr("Add a queue")
        guideKeys: qsTr("Ctrl+Shift+N")
    }
    readonly property Command renameQueue: Command {
        text: qsTr("Rename")
        keys: "F2"
        sequences: [keys]
        enabled: commands._queue >= 0
        keysActive: commands._queueKeys
        onTriggered: commands.home.editQueue(commands._queue, commands.home.queueName(commands._queue))
        guide: qsTr("Rename a queue")
        guideKeys: qsTr("F2 in the drawer")
    }
    readonly property Command deleteQueue: Command {
        text: qsTr("Delete")
        keys: "Delete"
        sequences: ["Del"]
        enabled: commands._queue >= 0
        keysActive: commands._queueKeys
        onTriggered: commands.home.deleteQueueConfirm(commands._queue)
        guide: qsTr("Delete a queue")
        guideKeys: qsTr("Delete in the drawer, then confirm")
    }
    readonly property Command moveQueueUp: Command {
        text: qsTr("Move up")
        keys: "Alt+Up"
        sequences: [keys]
        enabled: commands._queue > 0
        keysActive: commands._queueKeys
        onTriggered: commands._moveRow(commands._queues, commands._queue, -1)
        guide: qsTr("Move a queue")
        guideKeys: qsTr("Alt+Up, Alt+Down in the drawer")
    }
    readonly property Command moveQueueDown: Command {
        text: qsTr("Move down")
        keys: "Alt+Down"
        sequences: [keys]
        enabled: commands._queue >= 0 && commands._queue < commands._queues.count - 1
        keysActive: commands._queueKeys
        onTriggered: commands._moveRow(commands._queues, commands._queue, 1)
        guideWith: commands.moveQueueUp
    }

    // ---------------------------------------------------------------------

    readonly property Command undo: Command {
        keys: "Ctrl+Z"
        sequences: [StandardKey.Undo] // qmllint disable unqualified
        enabled: commands.home.canUndo
        keysActive: commands.free
        onTriggered: commands.home.undo()
        guide: qsTr("Undo, redo")
        guideKeys: qsTr("Ctrl+Z; Ctrl+Shift+Z (also Ctrl+Y on Windows)")
    }
    readonly property Command redo: Command {
        // The platform's redo keys: Ctrl+Shift+Z, and Ctrl+Y as well on
        // Windows. A key listed twice would make the shortcut ambiguous,
        // and an ambiguous shortcut does nothing.
        keys: "Ctrl+Shift+Z"
        sequences: [StandardKey.Redo] // qmllint disable unqualified
        enabled: commands.home.canRedo
        keysActive: commands.free
        onTriggered: commands.home.redo()
        guideWith: commands.undo
    }
    // The context-menu key of a row, at the row's middle.
    readonly property Command itemRowMenu: Command {
        sequences: ["Menu", "Shift+F10"]
        enabled: commands._item >= 0
        keysActive: commands._itemKeys
        onTriggered: commands.itemMenuRequested(commands._item, commands._items.itemAtIndex(commands._item))
        guide: qsTr("Open a row's menu")
        guideKeys: qsTr("the menu key or Shift+F10")
    }
    readonly property Command queueRowMenu: Command {
        sequences: ["Menu", "Shift+F10"]
        enabled: commands._queue >= 0
        keysActive: commands._queueKeys
        onTriggered: commands.queueMenuRequested(commands._queue, commands._queues.itemAtIndex(commands._queue))
        guideWith: commands.itemRowMenu
    }
    readonly property Command moreActions: Command {
        sequences: ["F10"]
        keysActive: commands.free
        onTriggered: commands.moreMenuRequested()
        guide: qsTr("Open the menu of more actions")
        guideKeys: qsTr("F10")
    }
    readonly property Command showShortcuts: Command {
        text: qsTr("Keyboard shortcuts")
        keys: "F1"
        sequences: [keys]
        keysActive: commands.free
        onTriggered: commands.dialogs.openShortcuts(commands.guideLines())
        guide: qsTr("See the keyboard shortcuts")
        guideKeys: qsTr("F1")
    }
    readonly property GuideLine _close: GuideLine {
        guide: qsTr("Close the drawer or a dialog")
        guideKeys: qsTr("Escape")
    }
    readonly property GuideLine _save: GuideLine {
        guide: qsTr("Save a dialog's text")
        guideKeys: qsTr("Enter")
    }
    readonly property Command quit: Command {
        // Ctrl+Q is each platform's quit key (Command+Q on macOS); the
        // standard key is not bound under every platform theme. Like the
        // window's close button it works over an open popup too.
        sequences: ["Ctrl+Q"]
        onTriggered: commands.closeGuard.requestClose()
        guide: qsTr("Quit")
        guideKeys: qsTr("Ctrl+Q")
    }
}
