import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Todo

// The only screen: the current queue's items in the body, the queues in a
// side drawer, and the dialogs over them. Everything shown comes from the
// state; gestures, context menus, keys and shortcuts all go to the same
// operations of the state.
Page {
    id: page
    objectName: "homePage"

    readonly property MyHomePageState state: homeState
    readonly property alias drawer: drawer
    readonly property alias itemList: itemList
    // The drawer's content is made when the drawer first opens (null until
    // then).
    readonly property ReorderableList queueList: drawerContent.item ? drawerContent.item.list : null
    readonly property alias addButton: addButton
    readonly property alias menuButton: menuButton
    readonly property alias moreButton: moreButton
    readonly property alias emptyHint: emptyHint
    // The menus, the dialogs and the find bar are made the first time they
    // are needed (null until then), so that the first frame waits only for
    // what it shows: the rows' context menus, the list of queues to move a
    // to-do to, the top bar's menu of more actions, the dialogs that ask for
    // a text or a confirmation, the list of keyboard shortcuts, and the
    // question before quitting with a change not stored. The dialogs and
    // the find bar come from their own files, which are compiled only then.
    readonly property Menu itemMenu: _itemMenu
    readonly property Menu queueMenu: _queueMenu
    readonly property Menu moveMenu: _moveMenu
    readonly property Menu moreMenu: _moreMenu
    readonly property Popup dialogBox: _dialogBox
    readonly property Popup editBox: _editBox
    readonly property Popup confirmationBox: _confirmationBox
    readonly property Popup shortcutsDialog: _shortcutsDialog
    readonly property Popup unsavedQuitDialog: _unsavedQuitDialog
    readonly property Item findBar: findBarSpace.item
    property Menu _itemMenu: null
    property Menu _queueMenu: null
    property Menu _moveMenu: null
    property Menu _moreMenu: null
    property Popup _dialogBox: null
    property Popup _editBox: null
    property Popup _confirmationBox: null
    property Popup _shortcutsDialog: null
    property Popup _unsavedQuitDialog: null
    property Popup _undoPopup: null

    // The popup kept in property `name`, made the first time it is asked
    // for from `component` (a Component, or the URL of a file) with the
    // initial `properties` and the `handlers` of its signals.
    function _made(name, component, properties, handlers) {
        if (page[name] !== null)
            return page[name]
        if (typeof component === "string")
            component = Qt.createComponent(component)
        var made = component.createObject(page, properties || {})
        for (var signal in handlers)
            made[signal].connect(handlers[signal])
        page[name] = made
        return made
    }

    // Whether the find bar is open, and whether it filters the rows (its
    // field is not empty): the item list then shows a selection of the
    // items, so that its row numbers are not the items' positions.
    property bool finding: false
    readonly property bool filtering: finding && homeState.foundItems.filtering
    readonly property Item undoBar: _undoPopup ? _undoPopup.contentItem : null
    readonly property alias unsavedBar: unsavedBar

    // The window may close: nothing is unsaved, or the user chose to quit
    // without saving (see requestClose).
    signal closeApproved()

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
            onClicked: drawer.open()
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
            onClicked: page.openMoreMenu()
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

    // ---------------------------------------------------------------- body

    Text {
        objectName: "noQueueText"
        visible: homeState.selectedQueue === -1
        anchors.centerIn: parent
        text: qsTr("Add a new queue.")
        color: "#424242"
        font.family: "BookAntiqua"
        font.pixelSize: 20
    }

    // The find bar's space: empty until Find is first opened.
    Loader {
        id: findBarSpace
        active: false
        source: "utilities/FindBar.qml"
        visible: page.finding && homeState.selectedQueue !== -1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: unsavedBar.visible ? unsavedBar.bottom : parent.top
        height: visible ? implicitHeight : 0
        onLoaded: item.objectName = "findBar"
    }
    Connections {
        target: findBarSpace.item
        function onTextChanged() { homeState.foundItems.query = findBarSpace.item.text }
        function onDismissed() { page.closeFind(true) }
        function onAccepted() { page.goToFound(itemList.currentIndex >= 0 ? itemList.currentIndex : 0) }
        function onToList() {
            if (itemList.count === 0)
                return
            itemList.keyboardUsed = true
            itemList.forceActiveFocus()
        }
    }

    ReorderableList {
        id: itemList
        objectName: "itemList"
        visible: homeState.selectedQueue !== -1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: findBarSpace.visible ? findBarSpace.bottom : (unsavedBar.visible ? unsavedBar.bottom : parent.top)
        // While Find filters, the rows are the found items, and they stay
        // in their order: moving them waits until Find is closed.
        model: page.filtering ? homeState.foundItems : homeState.items
        reorderable: !page.filtering
        countsFooter: true
        topMargin: 8
        focus: true
        listName: qsTr("To-dos")
        // The round add button floats over the bottom of the list.
        bottomClearance: 80
        onMoved: (from, to) => homeState.updateItemOrder(from, to)
        onSpacePressed: (i) => homeState.checkBoxChanged(page.itemIndex(i))
        onEnterPressed: (i) => page.filtering ? page.goToFound(i) : page.editItem(i)
        onRenamePressed: (i) => page.editItem(i)
        onDeletePressed: (i) => homeState.deleteItem(page.itemIndex(i))
        onMenuRequested: (i) => page.openItemMenu(i, itemAtIndex(i), null)
        Keys.onEscapePressed: (event) => {
            if (page.finding)
                page.closeFind(true)
            else
                event.accepted = false
        }
        onContextClicked: (i, row, position) => page.openItemMenu(i, row, position)

        delegate: ToDoItem {
            id: itemRow
            itemText: model.itemText
            isDone: model.isDone
            isTop: model.isTop
            readonly property int rowIndex: index
            readonly property string rowKey: String(index)
            isCurrentRow: ListView.isCurrentItem
            listFocused: itemList.activeFocus

            width: ListView.view.width
            z: itemList.dragFrom === index ? 2 : 1
            onYChanged: itemList.rowPlaced()
            transform: Translate { y: itemList.offsetOf(itemRow.rowIndex) }
            swipeRow.swipe.enabled: itemList.dragFrom < 0

            onCheck: {
                itemList.makeCurrent(index)
                homeState.checkBoxChanged(page.itemIndex(index))
            }
            onEdit: page.editItem(index)
            onRemove: homeState.deleteItem(page.itemIndex(index))
            onClicked: itemList.makeCurrent(index)
            onDoubleClicked: page.editItem(index)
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

    // An empty queue, or nothing found: said in the list's space, above the
    // add button.
    Text {
        id: emptyHint
        objectName: "emptyHint"
        visible: homeState.selectedQueue !== -1 && itemList.count === 0
        x: 24
        width: parent.width - 48
        y: itemList.y + Math.max(16, (itemList.height - 80 - height) / 2)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: page.filtering ? qsTr("No to-do here contains \u201C%1\u201D.").arg(homeState.foundItems.query)
                             : qsTr("Nothing to do \u2014 add a to-do with +")
        color: "#616161"
        font.family: "BookAntiqua"
        font.pixelSize: 18
        Accessible.role: Accessible.StaticText
        Accessible.name: text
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
        interactive: !(queueList && queueList.pointerDown)
        background: Rectangle { color: "#212121" }
        // Assistive technology sees the drawer as a dialog: named after its
        // heading.
        Component.onCompleted: contentItem.parent.title = qsTr("Queues")
        // The keys go to the queue list while the drawer is open, and back
        // to the item list when it closes.
        onOpened: {
            if (queueList.visible) {
                queueList.currentIndex = homeState.selectedQueue
                queueList.forceActiveFocus()
            } else {
                drawerContent.item.addButton.forceActiveFocus()
            }
        }
        onClosed: page.restoreFocus()
        // Opening by a button, a key or a slide from the edge.
        onAboutToShow: drawerContent.active = true

        Loader {
            id: drawerContent
            active: false
            anchors.fill: parent
            sourceComponent: ColumnLayout {
                readonly property alias list: queueList
                readonly property alias addButton: addQueueButton
                spacing: 0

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
                        visible: homeState.selectedQueue === -1
                        anchors.centerIn: parent
                        text: qsTr("Add a new queue")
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
                        markColor: "white"
                        listName: qsTr("Queues")
                        onMoved: (from, to) => homeState.updateQueueOrder(from, to)
                        onSpacePressed: (i) => homeState.changeQueue(i)
                        onEnterPressed: (i) => homeState.changeQueue(i)
                        onRenamePressed: (i) => homeState.editQueue(i, homeState.queueName(i))
                        onDeletePressed: (i) => homeState.deleteQueueConfirm(i)
                        onMenuRequested: (i) => page.openQueueMenu(i, itemAtIndex(i), null)
                        onContextClicked: (i, row, position) => page.openQueueMenu(i, row, position)

                        delegate: Queue {
                            id: queueRow
                            queueName: model.queueName
                            isCurrent: model.isCurrent
                            toDoCount: model.toDoCount
                            readonly property int rowIndex: index
                            readonly property string rowKey: String(index)
                            isCurrentRow: ListView.isCurrentItem
                            listFocused: queueList.activeFocus

                            width: ListView.view.width
                            z: queueList.dragFrom === index ? 2 : 1
                            onYChanged: queueList.rowPlaced()
                            transform: Translate { y: queueList.offsetOf(queueRow.rowIndex) }
                            swipe.enabled: queueList.dragFrom < 0

                            onClicked: {
                                queueList.makeCurrent(index)
                                homeState.changeQueue(index)
                            }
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
                    text: qsTr("Add")
                    Accessible.name: qsTr("Add queue")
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
                        FocusFrame { shown: addQueueButton.activeFocus; markColor: "white" }
                    }
                    onClicked: homeState.newQueue()
                }
            }
        }
    }

    // ---------------------------------------------------------------- dialogs

    // Each dialog follows the state: its texts, and each edit and answer
    // goes back to it.

    // The dialog that asks for a new text (DialogBox) or a changed one
    // (EditBox), for the state's dialog `kind`.
    function _textDialog(name, url, kind) {
        return _made(name, url, {
            parent: page,
            inputText: Qt.binding(function() { return homeState.inputText }),
            hint: Qt.binding(function() { return homeState.dialogHint }),
            title: Qt.binding(function() { return homeState.dialogTitle })
        }, {
            inputTextEdited: function(text) { homeState.inputText = text },
            save: function() { homeState.dialogSave() },
            aboutToHide: function() { page._dismissed(kind) },
            closed: function() { page.restoreFocus() }
        })
    }

    function _confirmation() {
        return _made("_confirmationBox", "utilities/ConfirmationBox.qml", {
            parent: page,
            detail: Qt.binding(function() { return homeState.dialogDetail })
        }, {
            remove: function() { homeState.dialogDelete() },
            cancel: function() { homeState.closeDialog() },
            aboutToHide: function() { page._dismissed(MyHomePageState.ConfirmationBoxDialog) },
            closed: function() { page.restoreFocus() }
        })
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
        return homeState.top >= 0 && homeState.top < itemList.count ? homeState.top : 0
    }
    Connections {
        // The rows the list shows: the found ones while Find filters.
        target: itemList.model
        function onRowsInserted(parent, first, last) {
            Qt.callLater(function() { itemList.currentIndex = first })
        }
        function onModelReset() {
            Qt.callLater(function() { itemList.currentIndex = page._startRow() })
        }
    }

    // The keys go back to the list in sight once a dialog or the drawer
    // closes (a closing popup gives the focus to the window, not back to
    // the control that had it).
    function restoreFocus() {
        if (homeState.dialog !== MyHomePageState.NoDialog || (_shortcutsDialog && _shortcutsDialog.visible))
            return
        if (drawer.opened)
            (queueList.visible ? queueList : drawerContent.item.addButton).forceActiveFocus()
        else
            itemList.forceActiveFocus()
    }

    // A dialog closed from outside (a press outside it, Escape) runs no
    // action; the state only learns that it is gone.
    function _dismissed(kind) {
        if (homeState.dialog === kind)
            homeState.closeDialog()
    }

    function _showDialog() {
        var shown = homeState.dialog
        var popups = [["_dialogBox", MyHomePageState.DialogBoxDialog,
                       function() { return _textDialog("_dialogBox", "utilities/DialogBox.qml",
                                                       MyHomePageState.DialogBoxDialog) }],
                      ["_editBox", MyHomePageState.EditBoxDialog,
                       function() { return _textDialog("_editBox", "utilities/EditBox.qml",
                                                       MyHomePageState.EditBoxDialog) }],
                      ["_confirmationBox", MyHomePageState.ConfirmationBoxDialog, _confirmation]]
        for (var i = 0; i < popups.length; ++i) {
            if (popups[i][1] === shown) {
                var popup = popups[i][2]()
                // A dialog that is still fading out after closing opens
                // again at once.
                if (!popup.opened)
                    popup.open()
            } else if (page[popups[i][0]] !== null && page[popups[i][0]].visible) {
                page[popups[i][0]].close()
            }
        }
    }

    Connections {
        target: homeState
        function onDialogChanged() { page._showDialog() }
        function onUndoNoticeChanged() {
            if (homeState.undoNotice !== "")
                page._made("_undoPopup", undoPopupComponent)
        }
    }

    // ---------------------------------------------------------------- saving

    // A change whose write failed: said until a later write stores the
    // whole state, never timed out, with a way to write it again.
    Rectangle {
        id: unsavedBar
        objectName: "unsavedBar"
        readonly property string message: qsTr("Not saved: %1").arg(homeState.saveStatus.reason)
        visible: homeState.saveStatus.unsaved
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? unsavedContent.implicitHeight + 16 : 0
        color: "#B71C1C"
        z: 6

        Accessible.role: Accessible.AlertMessage
        Accessible.name: message
        Accessible.ignored: !visible

        // Its text and button are made while it is shown.
        Loader {
            id: unsavedContent
            active: unsavedBar.visible
            anchors.fill: parent
            sourceComponent: Item {
                implicitHeight: Math.max(unsavedText.implicitHeight, retryButton.implicitHeight)

                Text {
                    id: unsavedText
                    objectName: "unsavedText"
                    anchors.left: parent.left
                    anchors.right: retryButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    text: unsavedBar.message
                    color: "white"
                    wrapMode: Text.Wrap
                    font.family: "BookAntiqua"
                    font.pixelSize: 15
                }

                Button {
                    id: retryButton
                    objectName: "retryButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.rightMargin: 8
                    flat: true
                    text: qsTr("Retry")
                    Accessible.name: qsTr("Retry saving")
                    font.family: "BookAntiqua"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 15
                    font.bold: true
                    contentItem: Text {
                        text: retryButton.text
                        font: retryButton.font
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 72
                        implicitHeight: 36
                        radius: 4
                        color: retryButton.down ? "#7F0000" : "transparent"
                        border.color: "white"
                        FocusFrame { shown: retryButton.activeFocus; markColor: "white" }
                    }
                    onClicked: {
                        homeState.saveStatus.retry()
                        page.restoreFocus()
                    }
                }
            }
        }
    }

    // Closing the window (its close button, Ctrl+Q) waits for writes under
    // way, and asks first while a change is not stored.
    property bool _closeRequested: false
    property bool _closeConfirmed: false

    // Whether the window may close now. When it may not, it is closed
    // (closeApproved) as soon as the writes under way are stored, or the
    // user is asked first when one of them could not be.
    function mayClose() {
        var status = homeState.saveStatus
        if (_closeConfirmed || (!status.saving && !status.unsaved))
            return true
        _closeRequested = true
        _saveStateChanged()
        return false
    }

    function requestClose() {
        if (mayClose())
            closeApproved()
    }

    function _saveStateChanged() {
        var status = homeState.saveStatus
        if (!_closeRequested || status.saving)
            return
        if (status.unsaved) {
            var dialog = _made("_unsavedQuitDialog", "../widgets/UnsavedQuitDialog.qml", {
                parent: page,
                reason: Qt.binding(function() { return homeState.saveStatus.reason })
            }, {
                // Closes once the write has gone through; asks again if it
                // fails.
                retry: function() { homeState.saveStatus.retry() },
                quitWithoutSaving: function() {
                    page._closeConfirmed = true
                    page.closeApproved()
                },
                stay: function() {
                    page._closeRequested = false
                    page.restoreFocus()
                }
            })
            if (!dialog.opened)
                dialog.open()
        } else {
            _closeConfirmed = true
            closeApproved()
        }
    }

    Connections {
        target: homeState.saveStatus
        function onChanged() { page._saveStateChanged() }
    }

    // ---------------------------------------------------------------- notice

    // A write that did not reach the disk: shown without stopping the user,
    // and made only while there is one.
    Loader {
        active: homeState.notice !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.bottomMargin: undoBar && undoBar.visible ? 88 + undoBar.height : 80
        z: 5

        sourceComponent: Rectangle {
            objectName: "notice"
            implicitHeight: noticeText.implicitHeight + 24
            radius: 6
            color: "#323232"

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
                running: true
                interval: 8000
                onTriggered: homeState.clearNotice()
            }
        }
    }

    // What the last delete removed, with a way to take it back, for a few
    // seconds or until the next change. It floats above everything else,
    // the open drawer included, so that its Undo is always within reach;
    // it never takes the keyboard focus by itself. It is made the first
    // time there is something to take back.
    Component {
        id: undoPopupComponent
        Popup {
            id: undoPopup
            objectName: "undoPopup"
            visible: homeState.undoNotice !== ""
            modal: false
            focus: false
            closePolicy: Popup.NoAutoClose
            z: 50
            x: 12
            y: page.height - height - 80
            width: page.width - 24
            padding: 0
            enter: Transition {}
            exit: Transition {}
            background: null
            Component.onCompleted: contentItem.parent.title = Qt.binding(function() { return homeState.undoNotice })

            contentItem: Rectangle {
                id: bar
                objectName: "undoBar"
                visible: homeState.undoNotice !== ""
                implicitHeight: Math.max(undoText.implicitHeight, undoButton.implicitHeight) + 16
                radius: 6
                color: "#323232"

                Accessible.role: Accessible.AlertMessage
                Accessible.name: homeState.undoNotice

                Text {
                    id: undoText
                    objectName: "undoText"
                    anchors.left: parent.left
                    anchors.right: undoButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    text: homeState.undoNotice
                    color: "white"
                    elide: Text.ElideRight
                    font.family: "BookAntiqua"
                    font.pixelSize: 15
                }

                Button {
                    id: undoButton
                    objectName: "undoButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.rightMargin: 8
                    flat: true
                    text: qsTr("Undo")
                    Accessible.name: text
                    font.family: "BookAntiqua"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 15
                    font.bold: true
                    focusPolicy: Qt.TabFocus
                    contentItem: Text {
                        text: undoButton.text
                        font: undoButton.font
                        color: "#FFD54F"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 72
                        implicitHeight: 36
                        radius: 4
                        color: undoButton.down ? "#505050" : "transparent"
                        FocusFrame { shown: undoButton.activeFocus; markColor: "#FFD54F" }
                    }
                    onClicked: {
                        homeState.undo()
                        page.restoreFocus()
                    }
                }

                Timer {
                    running: bar.visible
                    interval: 6000
                    onTriggered: homeState.clearUndoNotice()
                }
            }
        }
    }

    // ---------------------------------------------------------------- menus

    // A row's context menu, named for assistive technology. It closes at
    // once, so that it can be opened again right away. Its list is the
    // style's, but the scroll indicator, which says nothing, is hidden from
    // assistive technology.
    component ContextMenu: Menu {
        id: contextMenu
        property string name
        exit: Transition {}
        // As wide as its widest entry with its keys, and at least the
        // style's width.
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

    // A menu entry that assistive technology can press, like a click, with
    // its keys (`shortcut`, in portable form: "Ctrl+M") shown at its end.
    component PressableMenuItem: MenuItem {
        id: menuItem
        property string shortcut
        Accessible.name: menuItem.text
        Accessible.onPressAction: menuItem.triggered()
        contentItem: Item {
            implicitWidth: label.implicitWidth + (keys.text !== "" ? 24 + keys.implicitWidth + keys.anchors.rightMargin : 0)
            implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
            Text {
                id: label
                anchors.left: parent.left
                anchors.right: keys.text !== "" ? keys.left : parent.right
                anchors.rightMargin: keys.text !== "" ? 24 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: menuItem.text
                font: menuItem.font
                elide: Text.ElideRight
                color: menuItem.enabled ? menuItem.Material.foreground : menuItem.Material.hintTextColor
            }
            Text {
                id: keys
                objectName: "shortcutText"
                anchors.right: parent.right
                // Clear of a submenu's arrow.
                anchors.rightMargin: menuItem.subMenu ? 20 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: menuItem.shortcut !== "" ? ShortcutGuide.keyText(menuItem.shortcut) : ""
                font.family: menuItem.font.family
                font.pixelSize: menuItem.font.pixelSize - 1
                color: menuItem.Material.hintTextColor
            }
        }
    }

    // The other queues, to move the to-do of item-list row `row` to: a
    // submenu of the item menu, and a menu of its own (Ctrl+M). Its entries
    // are made each time it opens, in the order of the queues.
    component QueueChoiceMenu: ContextMenu {
        id: choiceMenu
        property int row: -1
        name: qsTr("Move to queue")
        title: name
        onAboutToShow: {
            choices.active = false
            choices.active = true
        }
        PressableMenuItem {
            objectName: "noOtherQueue"
            text: qsTr("No other queue")
            enabled: false
            visible: choices.count <= 1
            height: visible ? implicitHeight : 0
        }
        Instantiator {
            id: choices
            active: false
            model: homeState.queues
            delegate: PressableMenuItem {
                objectName: "moveTo" + index
                readonly property bool shown: !model.isCurrent
                text: model.queueName !== "" ? model.queueName : qsTr("Queue without a name")
                onTriggered: homeState.moveToQueue(page.itemIndex(choiceMenu.row), index)
            }
            // The current queue is no choice; the others come in order.
            onObjectAdded: (index, object) => {
                if (object.shown)
                    choiceMenu.addItem(object)
            }
            onObjectRemoved: (index, object) => choiceMenu.removeItem(object)
        }
    }

    // The context menu of an item row: right click, the context-menu key.
    Component {
        id: itemMenuComponent

        ContextMenu {
            id: itemMenu
            objectName: "itemMenu"
            name: qsTr("To-do actions")
            property int row: -1
            readonly property bool rowDone: row >= 0 && row < itemList.count && itemList.itemAtIndex(row)
                                            ? itemList.itemAtIndex(row).isDone : false
            onClosed: page.restoreFocus()

            // The entry of the submenu, made by the menu itself.
            delegate: PressableMenuItem {
                objectName: subMenu ? "itemMenuMoveTo" : ""
                shortcut: subMenu ? "Ctrl+M" : ""
            }

            PressableMenuItem {
                objectName: "itemMenuEdit"
                text: qsTr("Edit")
                shortcut: "F2"
                onTriggered: page.editItem(itemMenu.row)
            }
            PressableMenuItem {
                objectName: "itemMenuCheck"
                text: itemMenu.rowDone ? qsTr("Mark not done") : qsTr("Mark done")
                shortcut: "Space"
                onTriggered: homeState.checkBoxChanged(page.itemIndex(itemMenu.row))
            }
            PressableMenuItem {
                objectName: "itemMenuUp"
                text: qsTr("Move up")
                shortcut: "Alt+Up"
                enabled: itemList.reorderable && itemMenu.row > 0
                onTriggered: page.moveRow(itemList, itemMenu.row, -1)
            }
            PressableMenuItem {
                objectName: "itemMenuDown"
                text: qsTr("Move down")
                shortcut: "Alt+Down"
                enabled: itemList.reorderable && itemMenu.row < itemList.count - 1
                onTriggered: page.moveRow(itemList, itemMenu.row, 1)
            }
            QueueChoiceMenu {
                objectName: "moveToQueueMenu"
                row: itemMenu.row
            }
            PressableMenuItem {
                objectName: "itemMenuDelete"
                text: qsTr("Delete")
                shortcut: "Delete"
                onTriggered: homeState.deleteItem(page.itemIndex(itemMenu.row))
            }
        }
    }

    // The context menu of a queue row.
    Component {
        id: queueMenuComponent

        ContextMenu {
            id: queueMenu
            objectName: "queueMenu"
            name: qsTr("Queue actions")
            property int row: -1
            onClosed: page.restoreFocus()

            // Whether the row's queue has done to-dos to clear, as it opens.
            property bool hasDone: false
            onAboutToShow: hasDone = homeState.doneCount(row) > 0

            PressableMenuItem {
                objectName: "queueMenuRename"
                text: qsTr("Rename")
                shortcut: "F2"
                onTriggered: homeState.editQueue(queueMenu.row, homeState.queueName(queueMenu.row))
            }
            PressableMenuItem {
                objectName: "queueMenuUp"
                text: qsTr("Move up")
                shortcut: "Alt+Up"
                enabled: queueMenu.row > 0
                onTriggered: page.moveRow(queueList, queueMenu.row, -1)
            }
            PressableMenuItem {
                objectName: "queueMenuDown"
                text: qsTr("Move down")
                shortcut: "Alt+Down"
                enabled: queueMenu.row < queueList.count - 1
                onTriggered: page.moveRow(queueList, queueMenu.row, 1)
            }
            PressableMenuItem {
                objectName: "queueMenuClearDone"
                text: qsTr("Clear done")
                enabled: queueMenu.hasDone
                onTriggered: homeState.clearDone(queueMenu.row)
            }
            PressableMenuItem {
                objectName: "queueMenuDelete"
                text: qsTr("Delete")
                shortcut: "Delete"
                onTriggered: homeState.deleteQueueConfirm(queueMenu.row)
            }
        }
    }

    // The list of queues to move the current to-do to (Ctrl+M).
    Component {
        id: moveMenuComponent

        QueueChoiceMenu {
            objectName: "moveMenu"
            onClosed: page.restoreFocus()
        }
    }

    // The top bar's menu: what acts on the whole current queue, and help.
    Component {
        id: moreMenuComponent

        ContextMenu {
            id: moreMenu
            objectName: "moreMenu"
            name: qsTr("More actions")
            property bool hasDone: false
            // Find was chosen: the keys go to its field once the menu is
            // gone, not back to the list.
            property bool toFind: false
            onAboutToShow: hasDone = homeState.doneCount(homeState.selectedQueue) > 0
            onClosed: {
                if (toFind)
                    findBar.start()
                else
                    page.restoreFocus()
                toFind = false
            }

            PressableMenuItem {
                objectName: "moreMenuFind"
                text: qsTr("Find")
                shortcut: "Ctrl+F"
                enabled: homeState.selectedQueue !== -1
                onTriggered: {
                    moreMenu.toFind = true
                    page.openFind()
                }
            }
            PressableMenuItem {
                objectName: "moreMenuClearDone"
                text: qsTr("Clear done")
                enabled: moreMenu.hasDone
                onTriggered: homeState.clearDone(homeState.selectedQueue)
            }
            PressableMenuItem {
                objectName: "moreMenuShortcuts"
                text: qsTr("Keyboard shortcuts")
                shortcut: "F1"
                onTriggered: page.openShortcuts()
            }
        }
    }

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
        _openMenu(_made("_itemMenu", itemMenuComponent), itemList, index, row, position)
    }
    function openQueueMenu(index, row, position) {
        _openMenu(_made("_queueMenu", queueMenuComponent), queueList, index, row, position)
    }
    // The queues to move the to-do of item-list row `index` to, at its row.
    function openMoveMenu(index) {
        if (index < 0 || index >= itemList.count)
            return
        var menu = _made("_moveMenu", moveMenuComponent)
        itemList.positionViewAtIndex(index, ListView.Contain)
        itemList.forceLayout()
        _openMenu(menu, itemList, index, itemList.itemAtIndex(index), null)
    }
    // The top bar's menu, under its button, at the window's right edge.
    function openMoreMenu() {
        var menu = _made("_moreMenu", moreMenuComponent)
        menu.popup(moreButton, moreButton.width - menu.width, moreButton.height)
    }

    function openShortcuts() {
        _made("_shortcutsDialog", "utilities/ShortcutsDialog.qml", {parent: page, objectName: "shortcutsDialog"},
              {closed: function() { page.restoreFocus() }}).open()
    }

    // ---------------------------------------------------------------- find

    // The item that item-list row `row` shows.
    function itemIndex(row) {
        return filtering ? homeState.foundItems.sourceRow(row) : row
    }

    function editItem(row) {
        var item = itemIndex(row)
        homeState.edit(item, homeState.itemText(item))
    }

    // The item that was current when Find opened, to go back to.
    property int _itemBeforeFind: -1

    function openFind() {
        if (homeState.selectedQueue === -1)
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

    // Moves row `index` of a list one place up (-1) or down (1), as a drop
    // just above the row it passes would; the current row follows it.
    function moveRow(list, index, step) {
        var target = index + step
        if (index < 0 || target < 0 || target >= list.count)
            return
        list.moved(index, step < 0 ? target : target + 1)
        list.currentIndex = target
    }

    // ---------------------------------------------------------------- keys

    readonly property bool _shortcutsEnabled: homeState.dialog === MyHomePageState.NoDialog
                                              && !(_unsavedQuitDialog && _unsavedQuitDialog.visible)
                                              && !(_itemMenu && _itemMenu.visible)
                                              && !(_queueMenu && _queueMenu.visible)
                                              && !(_moveMenu && _moveMenu.visible)
                                              && !(_moreMenu && _moreMenu.visible)
                                              && !(_shortcutsDialog && _shortcutsDialog.visible)

    Shortcut {
        objectName: "newItemShortcut"
        sequences: [StandardKey.New]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled && homeState.selectedQueue !== -1
        onActivated: homeState.enqueue()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+N"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled
        onActivated: homeState.newQueue()
    }
    Shortcut {
        sequences: ["Ctrl+PgUp"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled && homeState.selectedQueue > 0
        onActivated: homeState.changeQueue(homeState.selectedQueue - 1)
    }
    Shortcut {
        sequences: ["Ctrl+PgDown"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled && homeState.selectedQueue !== -1
        onActivated: homeState.changeQueue(homeState.selectedQueue + 1)
    }
    Shortcut {
        sequences: [StandardKey.Undo]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled
        onActivated: homeState.undo()
    }
    Shortcut {
        // The platform's redo keys: Ctrl+Shift+Z, and Ctrl+Y as well on
        // Windows. A key listed twice would make the shortcut ambiguous,
        // and an ambiguous shortcut does nothing.
        sequences: [StandardKey.Redo]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled
        onActivated: homeState.redo()
    }
    Shortcut {
        sequences: ["Ctrl+F"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled && homeState.selectedQueue !== -1 && !drawer.opened
        onActivated: page.openFind()
    }
    Shortcut {
        sequences: ["Ctrl+M"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled && itemList.count > 0 && !drawer.opened
        onActivated: page.openMoveMenu(Math.max(0, itemList.currentIndex))
    }
    Shortcut {
        sequences: ["F1"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled
        onActivated: page.openShortcuts()
    }
    Shortcut {
        sequences: ["F10"]
        context: Qt.ApplicationShortcut
        enabled: page._shortcutsEnabled
        onActivated: page.openMoreMenu()
    }
    Shortcut {
        // Ctrl+Q is each platform's quit key (Command+Q on macOS); the
        // standard key is not bound under every platform theme.
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: page.requestClose()
    }
}
