import QtQuick
import QtQuick.Controls
import QtTest
import Todo

// The home screen used with a keyboard and a mouse without gestures: keys,
// shortcuts, context menus, double clicks, undo, and where the keyboard
// focus goes when dialogs open and close. Every check is against the box.
Item {
    id: root
    width: 420
    height: 760

    Component {
        id: pageComponent
        HomePage {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "Desktop"
        when: windowShown

        function makePage(queues, current) {
            testBox.reset(queues, current)
            var page = createTemporaryObject(pageComponent, root)
            verify(page)
            waitForRendering(page)
            page.itemList.forceActiveFocus()
            return page
        }

        function stored(queue) {
            return testBox.storedQueues()[queue][1]
        }

        function names() {
            return testBox.storedQueues().map(function(q) { return q[0] })
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function row(list, i) {
            list.forceLayout()
            return list.itemAtIndex(i)
        }

        function openAddDialog(page) {
            mouseClick(page.addButton)
            tryCompare(page.dialogBox, "opened", true)
        }

        // ------------------------------------------------------------ focus

        // However the previous dialog was closed, typing in the next one
        // lands in its field.
        function test_typingAfterAnyWayOfClosingLandsInTheField_data() {
            return [
                { tag: "Save clicked", close: function(page) { mouseClick(page.dialogBox.saveButton) } },
                { tag: "Enter", close: function(page) { keyClick(Qt.Key_Return) } },
                { tag: "Save by Tab and Space", close: function(page) { keyClick(Qt.Key_Tab); keyClick(Qt.Key_Space) } },
                { tag: "Escape", close: function(page) { keyClick(Qt.Key_Escape) } },
                { tag: "tap outside", close: function(page) { mouseClick(root, 10, 10) } },
            ]
        }

        function test_typingAfterAnyWayOfClosingLandsInTheField(data) {
            var page = makePage([["Q", []]], 0)
            openAddDialog(page)
            typeText("first")
            data.close(page)
            tryCompare(page.dialogBox, "visible", false)
            var before = stored(0).length

            // At once: a dialog still fading out opens again.
            openAddDialog(page)
            verify(page.dialogBox.field.activeFocus)
            page.dialogBox.field.selectAll()
            typeText("Call mom")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            tryCompare(page.dialogBox, "visible", false)
            compare(stored(0).length, before + 1)
            compare(stored(0)[before], ["Call mom ", false])
            verify(page.itemList.activeFocus, "the keys go back to the list")
        }

        function test_spaceInAFreshConfirmationDoesNotDelete() {
            var page = makePage([["A", []], ["B", []], ["C", []]], 0)
            mouseClick(page.menuButton)
            tryCompare(page.drawer, "opened", true)
            // Delete C through its confirmation, with a click on "Delete".
            page.queueList.currentIndex = 2
            keyClick(Qt.Key_Delete)
            tryCompare(page.confirmationBox, "opened", true)
            mouseClick(page.confirmationBox.deleteButton)
            tryCompare(page.confirmationBox, "visible", false)
            compare(names(), ["A", "B"])

            // The next confirmation has the focus on "Cancel": Space cancels.
            page.queueList.currentIndex = 1
            keyClick(Qt.Key_Delete)
            tryCompare(page.confirmationBox, "opened", true)
            verify(page.confirmationBox.cancelButton.activeFocus)
            keyClick(Qt.Key_Space)
            tryCompare(page.confirmationBox, "visible", false)
            compare(names(), ["A", "B"])
            verify(page.queueList.activeFocus)
            verify(page.drawer.opened)

            // A click right after "Cancel", while the dialog still fades
            // out, is not lost.
            page.queueList.currentIndex = 0
            keyClick(Qt.Key_Delete)
            tryCompare(page.confirmationBox, "opened", true)
            mouseClick(page.confirmationBox.cancelButton)
            mouseClick(row(page.queueList, 1))
            tryVerify(function() { return testBox.storedCurrent() === 1 }, 1000, "the click chose B")
            tryCompare(page.confirmationBox, "visible", false)
            compare(names(), ["A", "B"])
            page.queueList.currentIndex = 1

            // Enter on "Delete", reached with the keys, deletes.
            keyClick(Qt.Key_Delete)
            tryCompare(page.confirmationBox, "opened", true)
            keyClick(Qt.Key_Backtab)
            verify(page.confirmationBox.deleteButton.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(page.confirmationBox, "visible", false)
            compare(names(), ["A"])

            // Escape closes the drawer.
            keyClick(Qt.Key_Escape)
            tryCompare(page.drawer, "visible", false)
            verify(page.itemList.activeFocus)
        }

        // ------------------------------------------------------------ keys

        function test_itemKeysStoreWhatTheirGesturesStore() {
            var page = makePage([["Q", [["a", false], ["b", false], ["c", false]]]], 0)
            var list = page.itemList
            compare(list.currentIndex, 0)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            verify(findChild(list, "currentRowMark").visible, "the current row is marked")

            keyClick(Qt.Key_Space)
            compare(stored(0), [["a", false], ["b", true], ["c", false]])
            keyClick(Qt.Key_Space)
            compare(stored(0)[1], ["b", false])

            keyClick(Qt.Key_Down, Qt.AltModifier)
            compare(stored(0), [["a", false], ["c", false], ["b", false]])
            compare(list.currentIndex, 2, "the current row follows the moved row")
            keyClick(Qt.Key_Up, Qt.AltModifier)
            keyClick(Qt.Key_Up, Qt.AltModifier)
            compare(stored(0), [["b", false], ["a", false], ["c", false]])
            compare(list.currentIndex, 0)

            // Enter and F2 edit; the field opens with the text, focused.
            keyClick(Qt.Key_Return)
            tryCompare(page.editBox, "opened", true)
            compare(page.editBox.field.text, "b")
            verify(page.editBox.field.activeFocus)
            keyClick(Qt.Key_End)
            typeText("2")
            keyClick(Qt.Key_Return)
            tryCompare(page.editBox, "visible", false)
            compare(stored(0)[0], ["b2", false])
            keyClick(Qt.Key_F2)
            tryCompare(page.editBox, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(page.editBox, "visible", false)
            compare(stored(0)[0], ["b2", false])

            // Delete removes at once and offers to undo.
            keyClick(Qt.Key_Delete)
            compare(stored(0), [["a", false], ["c", false]])
            verify(page.undoBar.visible)
            compare(findChild(page.undoBar, "undoText").text, "Deleted \"b2\"")
            mouseClick(findChild(page.undoBar, "undoButton"))
            compare(stored(0), [["b2", false], ["a", false], ["c", false]])
            verify(!page.undoBar.visible)

            // Ctrl+N adds.
            keyClick(Qt.Key_N, Qt.ControlModifier)
            tryCompare(page.dialogBox, "opened", true)
            typeText("d")
            keyClick(Qt.Key_Return)
            tryCompare(page.dialogBox, "visible", false)
            compare(stored(0)[3], ["d", false])
        }

        function test_undoAndRedoShortcutsWalkTheHistory() {
            var page = makePage([["A", [["a", false]]], ["B", []]], 0)
            keyClick(Qt.Key_Space)                          // check a
            keyClick(Qt.Key_PageDown, Qt.ControlModifier)  // to B
            compare(page.state.selectedQueue, 1)
            compare(testBox.storedCurrent(), 1)
            keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
            tryCompare(page.dialogBox, "opened", true)
            typeText("C")
            keyClick(Qt.Key_Return)
            tryCompare(page.dialogBox, "visible", false)
            compare(names(), ["A", "B", "C"])
            compare(testBox.storedCurrent(), 2)

            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(names(), ["A", "B"])
            compare(testBox.storedCurrent(), 1)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(testBox.storedCurrent(), 0)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(stored(0), [["a", false]])
            verify(!page.state.canUndo)

            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(stored(0), [["a", true]])
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(names(), ["A", "B", "C"])
            compare(testBox.storedCurrent(), 2)
            keyClick(Qt.Key_PageUp, Qt.ControlModifier)
            compare(testBox.storedCurrent(), 1)

            // Shortcuts wait while a dialog is open: Ctrl+Z there edits the
            // field's text only.
            openAddDialog(page)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(testBox.storedCurrent(), 1)
            keyClick(Qt.Key_Escape)
        }

        function test_queueKeysInTheDrawer() {
            var page = makePage([["A", []], ["B", []], ["C", []]], 0)
            mouseClick(page.menuButton)
            tryCompare(page.drawer, "opened", true)
            var list = page.queueList
            verify(list.activeFocus)
            compare(list.currentIndex, 0)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(testBox.storedCurrent(), 1)
            compare(page.state.selectedQueue, 1)
            keyClick(Qt.Key_Down, Qt.AltModifier)
            compare(names(), ["A", "C", "B"])
            compare(testBox.storedCurrent(), 2, "a moved queue is current, as after a drag")
            compare(list.currentIndex, 2)
            keyClick(Qt.Key_F2)
            tryCompare(page.editBox, "opened", true)
            compare(page.editBox.field.text, "B")
            page.editBox.field.selectAll()
            typeText("Bee")
            keyClick(Qt.Key_Return)
            tryCompare(page.editBox, "visible", false)
            compare(names(), ["A", "C", "Bee"])
            verify(list.activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Space)
            compare(testBox.storedCurrent(), 1)
        }

        // ------------------------------------------------------------ mouse

        function test_contextMenusAndDoubleClick() {
            var page = makePage([["Q", [["a", false], ["b", false]]], ["R", []]], 0)
            var r1 = row(page.itemList, 1)
            mouseClick(r1, r1.width / 2, r1.height / 2, Qt.RightButton)
            tryCompare(page.itemMenu, "opened", true)
            var check = findChild(page.itemMenu.contentItem, "itemMenuCheck")
            compare(check.text, "Mark done")
            mouseClick(check)
            tryCompare(page.itemMenu, "visible", false)
            compare(stored(0), [["a", false], ["b", true]])

            mouseClick(r1, r1.width / 2, r1.height / 2, Qt.RightButton)
            tryCompare(page.itemMenu, "opened", true)
            compare(findChild(page.itemMenu.contentItem, "itemMenuCheck").text, "Mark not done")
            verify(!findChild(page.itemMenu.contentItem, "itemMenuDown").enabled)
            mouseClick(findChild(page.itemMenu.contentItem, "itemMenuUp"))
            compare(stored(0), [["b", true], ["a", false]])

            var r0 = row(page.itemList, 0)
            mouseClick(r0, r0.width / 2, r0.height / 2, Qt.RightButton)
            tryCompare(page.itemMenu, "opened", true)
            mouseClick(findChild(page.itemMenu.contentItem, "itemMenuDelete"))
            compare(stored(0), [["a", false]])

            // The context-menu key opens the menu of the current row.
            page.itemList.currentIndex = 0
            keyClick(Qt.Key_Menu)
            tryCompare(page.itemMenu, "opened", true)
            mouseClick(findChild(page.itemMenu.contentItem, "itemMenuEdit"))
            tryCompare(page.editBox, "opened", true)
            compare(page.editBox.field.text, "a")
            keyClick(Qt.Key_Escape)
            tryCompare(page.editBox, "visible", false)

            // A double click edits.
            r0 = row(page.itemList, 0)
            mouseClick(r0, r0.width / 3, r0.height / 2)
            mouseClick(r0, r0.width / 3, r0.height / 2)
            tryCompare(page.editBox, "opened", true)
            page.editBox.field.selectAll()
            typeText("x")
            mouseClick(page.editBox.saveButton)
            tryCompare(page.editBox, "visible", false)
            compare(stored(0), [["x", false]])

            // Queue rows: rename, move, delete through the confirmation.
            mouseClick(page.menuButton)
            tryCompare(page.drawer, "opened", true)
            var q1 = row(page.queueList, 1)
            mouseClick(q1, q1.width / 2, q1.height / 2, Qt.RightButton)
            tryCompare(page.queueMenu, "opened", true)
            mouseClick(findChild(page.queueMenu.contentItem, "queueMenuUp"))
            compare(names(), ["R", "Q"])
            compare(testBox.storedCurrent(), 0)
            var q0 = row(page.queueList, 0)
            mouseClick(q0, q0.width / 2, q0.height / 2, Qt.RightButton)
            tryCompare(page.queueMenu, "opened", true)
            mouseClick(findChild(page.queueMenu.contentItem, "queueMenuRename"))
            tryCompare(page.editBox, "opened", true)
            compare(page.editBox.field.text, "R")
            keyClick(Qt.Key_Escape)
            tryCompare(page.editBox, "visible", false)
            mouseClick(q0, q0.width / 2, q0.height / 2, Qt.RightButton)
            tryCompare(page.queueMenu, "opened", true)
            mouseClick(findChild(page.queueMenu.contentItem, "queueMenuDelete"))
            tryCompare(page.confirmationBox, "opened", true)
            mouseClick(page.confirmationBox.deleteButton)
            tryCompare(page.confirmationBox, "visible", false)
            compare(names(), ["Q"])
            compare(findChild(page.undoBar, "undoText").text, "Deleted \"R\"")
            verify(page.drawer.opened)
            // Its Undo is above the open drawer and within reach.
            mouseClick(findChild(page.undoBar, "undoButton"))
            compare(names(), ["R", "Q"])
            verify(!page.undoBar.visible)
        }

        // ------------------------------------------------------------ current row

        function test_aClickMakesTheRowCurrentAndTheKeysActOnIt() {
            testBox.reset([["Q", [["a", true], ["b", false], ["c", false]]]], 0)
            var page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
            // At start the list has the keys, the next to-do current.
            verify(page.itemList.activeFocus)
            compare(page.itemList.currentIndex, 1)
            page.menuButton.forceActiveFocus()
            var r = row(page.itemList, 2)
            mouseClick(r, 40, r.height - 20)
            compare(page.itemList.currentIndex, 2)
            verify(page.itemList.activeFocus)
            keyClick(Qt.Key_Space)
            compare(stored(0)[2][1], true)
            keyClick(Qt.Key_Home)
            compare(page.itemList.currentIndex, 0)
            keyClick(Qt.Key_End)
            compare(page.itemList.currentIndex, 2)
            keyClick(Qt.Key_PageUp)
            compare(page.itemList.currentIndex, 0)
        }

        function test_anAddedRowAtTheEndOfALongListComesIntoSightAboveTheAddButton() {
            var items = []
            for (var i = 0; i < 60; ++i)
                items.push(["item " + i, false])
            var page = makePage([["Q", items]], 0)
            compare(page.itemList.contentY, page.itemList.originY - page.itemList.topMargin)
            keyClick("n", Qt.ControlModifier)
            tryCompare(page.dialogBox, "opened", true)
            typeText("last")
            keyClick(Qt.Key_Return)
            tryCompare(page.itemList, "currentIndex", 60)
            page.itemList.forceLayout()
            var added = page.itemList.itemAtIndex(60)
            verify(added)
            tryVerify(function() {
                var bottom = added.mapToItem(page, 0, added.height).y
                var top = added.mapToItem(page.itemList, 0, 0).y
                return bottom <= page.addButton.mapToItem(page, 0, 0).y && top >= 0
            }, 3000, "the new row is in sight, clear of the add button")
            verify(page.itemList.ScrollBar.vertical.visible)
        }

        // ------------------------------------------------------------ saving

        SignalSpy {
            id: closeSpy
            signalName: "closeApproved"
        }

        function makeUnsavedPage() {
            var page = makePage([["Q", [["a", false]]]], 0)
            closeSpy.clear()
            closeSpy.target = page
            page.itemList.currentIndex = 0
            testBox.setDiskFull(true)
            keyClick(Qt.Key_Space)
            tryCompare(page.unsavedBar, "visible", true)
            compare(findChild(page.unsavedBar, "unsavedText").text, "Not saved: the disk is full")
            compare(stored(0)[0][1], false, "the change is not in the box")
            compare(page.itemList.itemAtIndex(0).isDone, true, "but it stays on screen")
            return page
        }

        function cleanup() {
            testBox.setDiskFull(false)
        }

        function test_quittingWhileUnsavedAsksAndEachAnswerDoesWhatItSays() {
            var page = makeUnsavedPage()

            // Stay: nothing closes, the bar stays. The question is made
            // when it is first asked.
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            tryVerify(function() { return page.unsavedQuitDialog !== null })
            var dialog = page.unsavedQuitDialog
            tryCompare(dialog, "opened", true)
            verify(dialog.retryButton.activeFocus)
            mouseClick(dialog.stayButton)
            tryCompare(dialog, "visible", false)
            compare(closeSpy.count, 0)
            verify(page.unsavedBar.visible)

            // Escape is "Stay" too; Retry on a disk still full asks again.
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            tryCompare(dialog, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            page.requestClose()
            tryCompare(dialog, "opened", true)
            mouseClick(dialog.retryButton)
            tryCompare(dialog, "opened", true)
            compare(closeSpy.count, 0)

            // Retry once there is room: stored, then closed.
            testBox.setDiskFull(false)
            keyClick(Qt.Key_Return)
            tryCompare(closeSpy, "count", 1)
            verify(!page.unsavedBar.visible)
            compare(stored(0)[0][1], true)
        }

        function test_quitWithoutSavingClosesAtOnce() {
            var page = makeUnsavedPage()
            page.requestClose()
            tryCompare(page.unsavedQuitDialog, "opened", true)
            mouseClick(page.unsavedQuitDialog.quitButton)
            tryCompare(closeSpy, "count", 1)
        }

        function test_theBarsRetryStoresTheWholeStateAndClearsIt() {
            var page = makeUnsavedPage()
            // The bar lasts while the disk is full, however long.
            keyClick(Qt.Key_Down)
            mouseClick(findChild(page.unsavedBar, "retryButton"))
            wait(50)
            verify(page.unsavedBar.visible)
            testBox.setDiskFull(false)
            mouseClick(findChild(page.unsavedBar, "retryButton"))
            tryCompare(page.unsavedBar, "visible", false)
            compare(stored(0)[0][1], true)
            // Saved: closing asks nothing.
            page.requestClose()
            compare(closeSpy.count, 1)
        }
    }
}
