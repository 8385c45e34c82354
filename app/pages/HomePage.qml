import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The only screen: the current queue's items in the body, the queues in a
// side drawer, and the dialogs over them. Everything shown comes from the
// state; gestures, context menus, keys and shortcuts all go to the same
// operations of the state. The drawer's content, the menus, the dialogs
// and the find bar are made the first time they are needed, so that the
// first frame waits only for what it shows.
Page {
    id: page
    objectName: "homePage"

    readonly property MyHomePageState state: homeState

    // The window may close: nothing is unsaved, or the user chose to quit
    // without saving (see requestClose).
    signal closeApproved()

    font.family: "BookAntiqua"

    MyHomePageState {
        id: homeState
    }

    background: Rectangle { color: Colors.page }

    header: HomeTopBar {
        id: homeTopBar
        onMenuClicked: queueDrawer.open()
        onMoreClicked: homeMenus.openMoreMenu()
    }

    ItemListPane {
        id: itemPane
        objectName: "itemPane"
        anchors.fill: parent
        home: homeState
        topInset: unsavedBar.height
        onMenuRequested: (index, row, position) => homeMenus.openItemMenu(index, row, position)
    }

    UnsavedBar {
        id: unsavedBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        home: homeState
        onRetried: page.restoreFocus()
    }

    HomeNotices {
        anchors.fill: parent
        z: 5
        home: homeState
        host: page
        onUndone: page.restoreFocus()
    }

    QueueDrawer {
        id: queueDrawer
        width: Math.min(page.width * 0.8, 360)
        height: page.Window.height > 0 ? page.Window.height : page.height
        home: homeState
        onMenuRequested: (index, row, position) => homeMenus.openQueueMenu(index, row, position)
        // The keys go back to the item list when it closes.
        onClosed: page.restoreFocus()
    }

    HomeMenus {
        id: homeMenus
        objectName: "homeMenus"
        home: homeState
        host: page
        pane: itemPane
        queueList: queueDrawer.list
        moreButton: homeTopBar.moreButton
        commands: homeCommands
        onClosed: page.restoreFocus()
    }

    HomeDialogs {
        id: homeDialogs
        home: homeState
        host: page
        onClosed: page.restoreFocus()
    }

    CloseGuard {
        id: homeCloseGuard
        home: homeState
        host: page
        onCloseApproved: page.closeApproved()
        onStayed: page.restoreFocus()
    }

    HomeCommands {
        id: homeCommands
        home: homeState
        pane: itemPane
        dialogs: homeDialogs
        closeGuard: homeCloseGuard
        drawer: queueDrawer
        onItemMenuRequested: (index, row) => homeMenus.openItemMenu(index, row, null)
        onQueueMenuRequested: (index, row) => homeMenus.openQueueMenu(index, row, null)
        onMoveMenuRequested: (index) => homeMenus.openMoveMenu(index)
        onMoreMenuRequested: homeMenus.openMoreMenu()
        // A popup open over the page takes the keys.
        free: homeState.dialog === MyHomePageState.NoDialog && !homeCloseGuard.asking
              && !homeMenus.anyOpen && !homeDialogs.shortcutsShown
    }

    // Whether the window may close now (see CloseGuard).
    function mayClose() {
        return homeCloseGuard.mayClose()
    }
    function requestClose() {
        homeCloseGuard.requestClose()
    }

    // The keys go back to the list in sight once a dialog or the drawer
    // closes (a closing popup gives the focus to the window, not back to
    // the control that had it).
    function restoreFocus() {
        if (homeState.dialog !== MyHomePageState.NoDialog || homeDialogs.shortcutsShown)
            return
        if (queueDrawer.opened)
            queueDrawer.takeFocus()
        else
            itemPane.list.forceActiveFocus()
    }
}
