import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The home screen's menus, each made the first time it opens: the context
// menus of an item row and of a queue row, the list of queues to move a
// to-do to, and the top bar's menu of more actions.
QtObject {
    id: menus

    required property MyHomePageState home
    // Where the menus are made.
    required property Item host
    required property ItemListPane pane
    property ReorderableList queueList: null
    required property Item moreButton
    required property HomeCommands commands

    readonly property Menu itemMenu: _itemMenu.popup as Menu
    readonly property Menu queueMenu: _queueMenu.popup as Menu
    readonly property Menu moveMenu: _moveMenu.popup as Menu
    readonly property Menu moreMenu: _moreMenu.popup as Menu
    readonly property bool anyOpen: _itemMenu.shown || _queueMenu.shown || _moveMenu.shown || _moreMenu.shown

    // A menu has closed without leading anywhere else: the keys go back to
    // the list in sight.
    signal closed()

    // Opens a context menu for row `index` of a list, at `position` in the
    // row (at the row's middle when opened from the keyboard).
    function _openMenu(menu, list, index, row, position) {
        if (index < 0 || row === null)
            return
        list.currentIndex = index
        menu.row = index
        var at = position ? position : Qt.point(row.width / 2, row.height / 2)
        menu.popup(row, at.x, at.y)
    }

    function openItemMenu(index, row, position) {
        _openMenu(_itemMenu.get(), pane.list, index, row, position)
    }
    function openQueueMenu(index, row, position) {
        _openMenu(_queueMenu.get(), queueList, index, row, position)
    }
    // The queues to move the to-do of item-list row `index` to, at its row.
    function openMoveMenu(index) {
        var itemList = pane.list
        if (index < 0 || index >= itemList.count)
            return
        var menu = _moveMenu.get()
        itemList.positionViewAtIndex(index, ListView.Contain)
        itemList.forceLayout()
        _openMenu(menu, itemList, index, itemList.itemAtIndex(index), null)
    }
    // The top bar's menu, under its button, at the window's right edge.
    function openMoreMenu() {
        var menu = _moreMenu.get()
        menu.popup(moreButton, moreButton.width - menu.width, moreButton.height)
    }

    function _moveToQueue(row, queue) {
        home.moveToQueue(pane.itemIndex(row), queue)
    }

    // The context menu of an item row: right click, the context-menu key.
    readonly property LazyPopup _itemMenu: LazyPopup {
        host: menus.host
        properties: ({ menus: menus })
        component: Component {
            ContextMenu {
                id: itemMenu
                required property HomeMenus menus
                objectName: "itemMenu"
                name: qsTr("To-do actions")
                property int row: -1
                readonly property ReorderableList itemList: itemMenu.menus.pane.list
                onClosed: itemMenu.menus.closed()

                // The entry of the submenu, made by the menu itself.
                delegate: PressableMenuItem {
                    // The menu makes it in this file's context, where the
                    // menu is in reach; qmllint 6.4 does not follow ids
                    // into a component.
                    readonly property HomeMenus owner: itemMenu.menus // qmllint disable unqualified
                    objectName: subMenu ? "itemMenuMoveTo" : ""
                    shortcut: subMenu ? owner.commands.moveTo.keys : ""
                }

                PressableMenuItem {
                    objectName: "itemMenuEdit"
                    action: itemMenu.menus.commands.editItem
                }
                PressableMenuItem {
                    objectName: "itemMenuCheck"
                    action: itemMenu.menus.commands.checkItem
                }
                PressableMenuItem {
                    objectName: "itemMenuCopy"
                    action: itemMenu.menus.commands.copy
                }
                PressableMenuItem {
                    objectName: "itemMenuUp"
                    action: itemMenu.menus.commands.moveItemUp
                }
                PressableMenuItem {
                    objectName: "itemMenuDown"
                    action: itemMenu.menus.commands.moveItemDown
                }
                // Why the two above are grey while Find filters: the words
                // of the keys' notice. Words, not an entry: nothing to press.
                Label {
                    objectName: "itemMenuMoveReason"
                    visible: !itemMenu.itemList.reorderable
                    height: visible ? implicitHeight : 0
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 4
                    bottomPadding: 8
                    text: itemMenu.menus.commands.moveItemUp.refusal
                    font.italic: true
                    color: Material.hintTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                QueueChoiceMenu {
                    objectName: "moveToQueueMenu"
                    row: itemMenu.row
                    queues: itemMenu.menus.home.queues
                    onChosen: (row, queue) => itemMenu.menus._moveToQueue(row, queue)
                }
                PressableMenuItem {
                    objectName: "itemMenuDelete"
                    action: itemMenu.menus.commands.deleteItem
                }
            }
        }
    }

    // The context menu of a queue row.
    readonly property LazyPopup _queueMenu: LazyPopup {
        host: menus.host
        properties: ({ menus: menus })
        component: Component {
            ContextMenu {
                id: queueMenu
                required property HomeMenus menus
                objectName: "queueMenu"
                name: qsTr("Queue actions")
                property int row: -1
                onClosed: queueMenu.menus.closed()

                // Whether the row's queue has done to-dos to clear, as it
                // opens.
                property bool hasDone: false
                onAboutToShow: hasDone = queueMenu.menus.home.doneCount(row) > 0

                PressableMenuItem {
                    objectName: "queueMenuRename"
                    action: queueMenu.menus.commands.renameQueue
                }
                PressableMenuItem {
                    objectName: "queueMenuUp"
                    action: queueMenu.menus.commands.moveQueueUp
                }
                PressableMenuItem {
                    objectName: "queueMenuDown"
                    action: queueMenu.menus.commands.moveQueueDown
                }
                PressableMenuItem {
                    objectName: "queueMenuClearDone"
                    text: qsTr("Clear done")
                    enabled: queueMenu.hasDone
                    onTriggered: queueMenu.menus.home.clearDone(queueMenu.row)
                }
                PressableMenuItem {
                    objectName: "queueMenuDelete"
                    action: queueMenu.menus.commands.deleteQueue
                }
            }
        }
    }

    // The list of queues to move the current to-do to.
    readonly property LazyPopup _moveMenu: LazyPopup {
        host: menus.host
        properties: ({ menus: menus })
        component: Component {
            QueueChoiceMenu {
                id: moveMenu
                required property HomeMenus menus
                objectName: "moveMenu"
                queues: moveMenu.menus.home.queues
                onChosen: (row, queue) => moveMenu.menus._moveToQueue(row, queue)
                onClosed: moveMenu.menus.closed()
            }
        }
    }

    // The top bar's menu: what acts on the whole current queue, and help.
    readonly property LazyPopup _moreMenu: LazyPopup {
        host: menus.host
        properties: ({ menus: menus })
        component: Component {
            ContextMenu {
                id: moreMenu
                required property HomeMenus menus
                objectName: "moreMenu"
                name: qsTr("More actions")
                property bool hasDone: false
                // Find was chosen: the keys go to its field once the menu is
                // gone, not back to the list.
                property bool toFind: false
                // What undo and redo would do, as the menu opens.
                property string undoText: ""
                property string redoText: ""
                onAboutToShow: {
                    hasDone = moreMenu.menus.home.doneCount(moreMenu.menus.home.selectedQueue) > 0
                    undoText = moreMenu.menus.home.undoText()
                    redoText = moreMenu.menus.home.redoText()
                }
                onClosed: {
                    if (toFind)
                        moreMenu.menus.pane.findBar.start()
                    else
                        moreMenu.menus.closed()
                    toFind = false
                }

                // The command, named after what it would undo.
                PressableMenuItem {
                    objectName: "moreMenuUndo"
                    action: moreMenu.menus.commands.undo
                    text: moreMenu.undoText !== "" ? qsTr("Undo %1").arg(moreMenu.undoText) : qsTr("Undo")
                }
                PressableMenuItem {
                    objectName: "moreMenuRedo"
                    action: moreMenu.menus.commands.redo
                    text: moreMenu.redoText !== "" ? qsTr("Redo %1").arg(moreMenu.redoText) : qsTr("Redo")
                }
                MenuSeparator {}
                PressableMenuItem {
                    objectName: "moreMenuPaste"
                    action: moreMenu.menus.commands.paste
                }
                PressableMenuItem {
                    objectName: "moreMenuFind"
                    action: moreMenu.menus.commands.find
                    // Its keys run the command too, with the menu closed.
                    onTriggered: moreMenu.toFind = moreMenu.visible
                }
                PressableMenuItem {
                    objectName: "moreMenuClearDone"
                    text: qsTr("Clear done")
                    enabled: moreMenu.hasDone
                    onTriggered: moreMenu.menus.home.clearDone(moreMenu.menus.home.selectedQueue)
                }
                PressableMenuItem {
                    objectName: "moreMenuShortcuts"
                    action: moreMenu.menus.commands.showShortcuts
                }
            }
        }
    }
}
