import QtQuick
import QtQuick.Controls
import Todo

// The home screen's commands, each declared once: the menus show them and
// the keys run them. The keys run only while nothing is in the way (`free`:
// no dialog, no menu open).
QtObject {
    id: commands

    required property MyHomePageState home
    required property ItemListPane pane
    // The page's dialogs (HomeDialogs) and its close guard (CloseGuard).
    required property QtObject dialogs
    required property QtObject closeGuard
    required property Drawer drawer
    // The page's menus (HomeMenus).
    required property QtObject menus
    property bool free: true

    readonly property Command newItem: Command {
        objectName: "newItemShortcut"
        sequences: [StandardKey.New]
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free
        onTriggered: commands.home.enqueue()
    }
    readonly property Command newQueue: Command {
        sequences: ["Ctrl+Shift+N"]
        keysActive: commands.free
        onTriggered: commands.home.newQueue()
    }
    readonly property Command previousQueue: Command {
        sequences: ["Ctrl+PgUp"]
        enabled: commands.home.selectedQueue > 0
        keysActive: commands.free
        onTriggered: commands.home.changeQueue(commands.home.selectedQueue - 1)
    }
    readonly property Command nextQueue: Command {
        sequences: ["Ctrl+PgDown"]
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free
        onTriggered: commands.home.changeQueue(commands.home.selectedQueue + 1)
    }
    readonly property Command undo: Command {
        keys: "Ctrl+Z"
        sequences: [StandardKey.Undo]
        keysActive: commands.free
        onTriggered: commands.home.undo()
    }
    readonly property Command redo: Command {
        // The platform's redo keys: Ctrl+Shift+Z, and Ctrl+Y as well on
        // Windows. A key listed twice would make the shortcut ambiguous,
        // and an ambiguous shortcut does nothing.
        keys: "Ctrl+Shift+Z"
        sequences: [StandardKey.Redo]
        keysActive: commands.free
        onTriggered: commands.home.redo()
    }
    // Whether a text field has the keys: its own copy and paste come first.
    readonly property bool _typing: {
        var focused = commands.pane.Window.activeFocusItem
        return focused !== null && focused.cursorPosition !== undefined
    }
    readonly property Command copy: Command {
        text: qsTr("Copy")
        keys: "Ctrl+C"
        sequences: [StandardKey.Copy]
        enabled: commands.pane.list.count > 0
        keysActive: commands.free && !commands.drawer.opened && !commands._typing
        onTriggered: commands.home.copyItem(commands.pane.itemIndex(Math.max(0, commands.pane.list.currentIndex)))
    }
    readonly property Command paste: Command {
        text: qsTr("Paste as to-dos")
        keys: "Ctrl+V"
        sequences: [StandardKey.Paste]
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free && !commands.drawer.opened && !commands._typing
        onTriggered: commands.home.paste()
    }
    readonly property Command find: Command {
        text: qsTr("Find")
        keys: "Ctrl+F"
        sequences: [keys]
        enabled: commands.home.selectedQueue !== -1
        keysActive: commands.free && !commands.drawer.opened
        onTriggered: commands.pane.openFind()
    }
    readonly property Command moveTo: Command {
        keys: "Ctrl+M"
        sequences: [keys]
        enabled: commands.pane.list.count > 0
        keysActive: commands.free && !commands.drawer.opened
        onTriggered: commands.menus.openMoveMenu(Math.max(0, commands.pane.list.currentIndex))
    }
    readonly property Command showShortcuts: Command {
        text: qsTr("Keyboard shortcuts")
        keys: "F1"
        sequences: [keys]
        keysActive: commands.free
        onTriggered: commands.dialogs.openShortcuts()
    }
    readonly property Command moreActions: Command {
        sequences: ["F10"]
        keysActive: commands.free
        onTriggered: commands.menus.openMoreMenu()
    }
    readonly property Command quit: Command {
        // Ctrl+Q is each platform's quit key (Command+Q on macOS); the
        // standard key is not bound under every platform theme.
        sequences: ["Ctrl+Q"]
        onTriggered: commands.closeGuard.requestClose()
    }
}
