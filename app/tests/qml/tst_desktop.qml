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
            findChild(page, "itemList").forceActiveFocus()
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
            mouseClick(findChild(page, "addButton"))
            tryCompare(findChild(page, "dialogBox"), "opened", true)
        }

        // ------------------------------------------------------------ focus

        // However the previous dialog was closed, typing in the next one
        // lands in its field.
        function test_typingAfterAnyWayOfClosingLandsInTheField_data() {
            return [
                { tag: "Save clicked", close: function(page) { mouseClick(findChild(page, "dialogBox").saveButton) } },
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
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            var before = stored(0).length

            // At once: a dialog still fading out opens again.
            openAddDialog(page)
            verify(findChild(page, "dialogBox").field.activeFocus)
            findChild(page, "dialogBox").field.selectAll()
            typeText("Call mom")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            compare(stored(0).length, before + 1)
            compare(stored(0)[before], ["Call mom ", false])
            verify(findChild(page, "itemList").activeFocus, "the keys go back to the list")
        }

        function test_spaceInAFreshConfirmationDoesNotDelete() {
            var page = makePage([["A", []], ["B", []], ["C", []]], 0)
            mouseClick(findChild(page, "menuButton"))
            tryCompare(findChild(page, "drawer"), "opened", true)
            // Delete C through its confirmation, with a click on "Delete".
            findChild(page, "queueList").currentIndex = 2
            keyClick(Qt.Key_Delete)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            mouseClick(findChild(page, "confirmationBox").deleteButton)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["A", "B"])

            // The next confirmation has the focus on "Cancel": Space cancels.
            findChild(page, "queueList").currentIndex = 1
            keyClick(Qt.Key_Delete)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            verify(findChild(page, "confirmationBox").cancelButton.activeFocus)
            keyClick(Qt.Key_Space)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["A", "B"])
            verify(findChild(page, "queueList").activeFocus)
            verify(findChild(page, "drawer").opened)

            // A click right after "Cancel", while the dialog still fades
            // out, is not lost.
            findChild(page, "queueList").currentIndex = 0
            keyClick(Qt.Key_Delete)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            mouseClick(findChild(page, "confirmationBox").cancelButton)
            mouseClick(row(findChild(page, "queueList"), 1))
            tryVerify(function() { return testBox.storedCurrent() === 1 }, 1000, "the click chose B")
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["A", "B"])
            findChild(page, "queueList").currentIndex = 1

            // Enter on "Delete", reached with the keys, deletes.
            keyClick(Qt.Key_Delete)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            keyClick(Qt.Key_Backtab)
            verify(findChild(page, "confirmationBox").deleteButton.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["A"])

            // Escape closes the drawer.
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "drawer"), "visible", false)
            verify(findChild(page, "itemList").activeFocus)
        }

        // ------------------------------------------------------------ keys

        function test_itemKeysStoreWhatTheirGesturesStore() {
            var page = makePage([["Q", [["a", false], ["b", false], ["c", false]]]], 0)
            var list = findChild(page, "itemList")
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
            tryCompare(findChild(page, "editBox"), "opened", true)
            compare(findChild(page, "editBox").field.text, "b")
            verify(findChild(page, "editBox").field.activeFocus)
            keyClick(Qt.Key_End)
            typeText("2")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "editBox"), "visible", false)
            compare(stored(0)[0], ["b2", false])
            keyClick(Qt.Key_F2)
            tryCompare(findChild(page, "editBox"), "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "editBox"), "visible", false)
            compare(stored(0)[0], ["b2", false])

            // Delete removes at once and offers to undo.
            keyClick(Qt.Key_Delete)
            compare(stored(0), [["a", false], ["c", false]])
            verify(findChild(page, "undoBar").visible)
            compare(findChild(findChild(page, "undoBar"), "undoText").text, "Deleted \"b2\"")
            mouseClick(findChild(findChild(page, "undoBar"), "undoButton"))
            compare(stored(0), [["b2", false], ["a", false], ["c", false]])
            verify(!findChild(page, "undoBar").visible)

            // Ctrl+N adds.
            keyClick(Qt.Key_N, Qt.ControlModifier)
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            typeText("d")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            compare(stored(0)[3], ["d", false])
        }

        function test_undoAndRedoShortcutsWalkTheHistory() {
            var page = makePage([["A", [["a", false]]], ["B", []]], 0)
            keyClick(Qt.Key_Space)                          // check a
            keyClick(Qt.Key_PageDown, Qt.ControlModifier)  // to B
            compare(page.state.selectedQueue, 1)
            compare(testBox.storedCurrent(), 1)
            keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            typeText("C")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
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
            mouseClick(findChild(page, "menuButton"))
            tryCompare(findChild(page, "drawer"), "opened", true)
            var list = findChild(page, "queueList")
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
            tryCompare(findChild(page, "editBox"), "opened", true)
            compare(findChild(page, "editBox").field.text, "B")
            findChild(page, "editBox").field.selectAll()
            typeText("Bee")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "editBox"), "visible", false)
            compare(names(), ["A", "C", "Bee"])
            verify(list.activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Space)
            compare(testBox.storedCurrent(), 1)
        }

        // ------------------------------------------------------------ mouse

        function test_contextMenusAndDoubleClick() {
            var page = makePage([["Q", [["a", false], ["b", false]]], ["R", []]], 0)
            var r1 = row(findChild(page, "itemList"), 1)
            mouseClick(r1, r1.width / 2, r1.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            var check = findChild(findChild(page, "itemMenu").contentItem, "itemMenuCheck")
            compare(check.text, "Mark done")
            mouseClick(check)
            tryCompare(findChild(page, "itemMenu"), "visible", false)
            compare(stored(0), [["a", false], ["b", true]])

            mouseClick(r1, r1.width / 2, r1.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            compare(findChild(findChild(page, "itemMenu").contentItem, "itemMenuCheck").text, "Mark not done")
            verify(!findChild(findChild(page, "itemMenu").contentItem, "itemMenuDown").enabled)
            mouseClick(findChild(findChild(page, "itemMenu").contentItem, "itemMenuUp"))
            compare(stored(0), [["b", true], ["a", false]])

            var r0 = row(findChild(page, "itemList"), 0)
            mouseClick(r0, r0.width / 2, r0.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "itemMenu").contentItem, "itemMenuDelete"))
            compare(stored(0), [["a", false]])

            // The context-menu key opens the menu of the current row.
            findChild(page, "itemList").currentIndex = 0
            keyClick(Qt.Key_Menu)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "itemMenu").contentItem, "itemMenuEdit"))
            tryCompare(findChild(page, "editBox"), "opened", true)
            compare(findChild(page, "editBox").field.text, "a")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "editBox"), "visible", false)

            // A double click edits.
            r0 = row(findChild(page, "itemList"), 0)
            mouseClick(r0, r0.width / 3, r0.height / 2)
            mouseClick(r0, r0.width / 3, r0.height / 2)
            tryCompare(findChild(page, "editBox"), "opened", true)
            findChild(page, "editBox").field.selectAll()
            typeText("x")
            mouseClick(findChild(page, "editBox").saveButton)
            tryCompare(findChild(page, "editBox"), "visible", false)
            compare(stored(0), [["x", false]])

            // Queue rows: rename, move, delete through the confirmation.
            mouseClick(findChild(page, "menuButton"))
            tryCompare(findChild(page, "drawer"), "opened", true)
            var q1 = row(findChild(page, "queueList"), 1)
            mouseClick(q1, q1.width / 2, q1.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "queueMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "queueMenu").contentItem, "queueMenuUp"))
            compare(names(), ["R", "Q"])
            compare(testBox.storedCurrent(), 0)
            var q0 = row(findChild(page, "queueList"), 0)
            mouseClick(q0, q0.width / 2, q0.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "queueMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "queueMenu").contentItem, "queueMenuRename"))
            tryCompare(findChild(page, "editBox"), "opened", true)
            compare(findChild(page, "editBox").field.text, "R")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "editBox"), "visible", false)
            mouseClick(q0, q0.width / 2, q0.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "queueMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "queueMenu").contentItem, "queueMenuDelete"))
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            mouseClick(findChild(page, "confirmationBox").deleteButton)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["Q"])
            compare(findChild(findChild(page, "undoBar"), "undoText").text, "Deleted \"R\"")
            verify(findChild(page, "drawer").opened)
            // Its Undo is above the open drawer and within reach.
            mouseClick(findChild(findChild(page, "undoBar"), "undoButton"))
            compare(names(), ["R", "Q"])
            verify(!findChild(page, "undoBar").visible)
        }

        // ------------------------------------------------------------ current row

        function test_aClickMakesTheRowCurrentAndTheKeysActOnIt() {
            testBox.reset([["Q", [["a", true], ["b", false], ["c", false]]]], 0)
            var page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
            // At start the list has the keys, the next to-do current.
            verify(findChild(page, "itemList").activeFocus)
            compare(findChild(page, "itemList").currentIndex, 1)
            findChild(page, "menuButton").forceActiveFocus()
            var r = row(findChild(page, "itemList"), 2)
            mouseClick(r, 40, r.height - 20)
            compare(findChild(page, "itemList").currentIndex, 2)
            verify(findChild(page, "itemList").activeFocus)
            keyClick(Qt.Key_Space)
            compare(stored(0)[2][1], true)
            keyClick(Qt.Key_Home)
            compare(findChild(page, "itemList").currentIndex, 0)
            keyClick(Qt.Key_End)
            compare(findChild(page, "itemList").currentIndex, 2)
            keyClick(Qt.Key_PageUp)
            compare(findChild(page, "itemList").currentIndex, 0)
        }

        // A row that wraps onto several lines grows once it is laid out:
        // all of it still comes clear of the add button.
        function test_anAddedRowAtTheEndOfALongListComesIntoSightAboveTheAddButton_data() {
            return [
                { tag: "one line", text: "last" },
                { tag: "several lines", text: "a long to-do that wraps onto several lines because it says a great deal about what is to be done" },
            ]
        }

        function test_anAddedRowAtTheEndOfALongListComesIntoSightAboveTheAddButton(data) {
            var items = []
            for (var i = 0; i < 60; ++i)
                items.push(["item " + i, false])
            var page = makePage([["Q", items]], 0)
            compare(findChild(page, "itemList").contentY, findChild(page, "itemList").originY - findChild(page, "itemList").topMargin)
            keyClick("n", Qt.ControlModifier)
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            typeText(data.text)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "itemList"), "currentIndex", 60)
            findChild(page, "itemList").forceLayout()
            var added = findChild(page, "itemList").itemAtIndex(60)
            verify(added)
            tryVerify(function() {
                var bottom = added.mapToItem(page, 0, added.height).y
                var top = added.mapToItem(findChild(page, "itemList"), 0, 0).y
                return bottom <= findChild(page, "addButton").mapToItem(page, 0, 0).y && top >= 0
            }, 3000, "the new row is in sight, clear of the add button")
            verify(findChild(page, "itemList").ScrollBar.vertical.visible)
        }

        // While Find filters, the keys that move a row say why they wait.
        function test_movingWhileFindFiltersSaysWhyItWaits() {
            var page = makePage([["Q", [["Buy milk", false], ["Call mom", false], ["Oat milk", false]]]], 0)
            keyClick(Qt.Key_F, Qt.ControlModifier)
            typeText("milk")
            keyClick(Qt.Key_Down)
            var list = findChild(page, "itemList")
            verify(list.activeFocus)
            list.currentIndex = 1
            compare(page.state.notice, "")
            keyClick(Qt.Key_Up, Qt.AltModifier)
            compare(page.state.notice, "Close Find to move items")
            tryVerify(function() { return findChild(page, "notice") !== null && findChild(page, "notice").visible })
            compare(findChild(page, "notice").Accessible.name, "Close Find to move items", "a screen reader hears it too")
            compare(stored(0).map(function(item) { return item[0] }), ["Buy milk", "Call mom", "Oat milk"])
            page.state.clearNotice()
            keyClick(Qt.Key_Down, Qt.AltModifier)
            compare(page.state.notice, "Close Find to move items")

            // Once Find is closed, the keys move the row and say nothing.
            page.state.clearNotice()
            keyClick(Qt.Key_Escape)
            verify(list.activeFocus)
            list.currentIndex = 2
            keyClick(Qt.Key_Up, Qt.AltModifier)
            compare(stored(0).map(function(item) { return item[0] }), ["Buy milk", "Oat milk", "Call mom"])
            compare(page.state.notice, "")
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
            findChild(page, "itemList").currentIndex = 0
            testBox.setDiskFull(true)
            keyClick(Qt.Key_Space)
            tryCompare(findChild(page, "unsavedBar"), "visible", true)
            compare(findChild(findChild(page, "unsavedBar"), "unsavedText").text, "Not saved: the disk is full")
            compare(stored(0)[0][1], false, "the change is not in the box")
            compare(findChild(page, "itemList").itemAtIndex(0).isDone, true, "but it stays on screen")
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
            tryVerify(function() { return findChild(page, "unsavedQuitDialog") !== null })
            var dialog = findChild(page, "unsavedQuitDialog")
            tryCompare(dialog, "opened", true)
            verify(dialog.retryButton.activeFocus)
            mouseClick(dialog.stayButton)
            tryCompare(dialog, "visible", false)
            compare(closeSpy.count, 0)
            verify(findChild(page, "unsavedBar").visible)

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
            verify(!findChild(page, "unsavedBar").visible)
            compare(stored(0)[0][1], true)
        }

        function test_quitWithoutSavingClosesAtOnce() {
            var page = makeUnsavedPage()
            page.requestClose()
            tryCompare(findChild(page, "unsavedQuitDialog"), "opened", true)
            mouseClick(findChild(page, "unsavedQuitDialog").quitButton)
            tryCompare(closeSpy, "count", 1)
        }

        function test_theBarsRetryStoresTheWholeStateAndClearsIt() {
            var page = makeUnsavedPage()
            // The bar lasts while the disk is full, however long.
            keyClick(Qt.Key_Down)
            mouseClick(findChild(findChild(page, "unsavedBar"), "retryButton"))
            wait(50)
            verify(findChild(page, "unsavedBar").visible)
            testBox.setDiskFull(false)
            mouseClick(findChild(findChild(page, "unsavedBar"), "retryButton"))
            tryCompare(findChild(page, "unsavedBar"), "visible", false)
            compare(stored(0)[0][1], true)
            // Saved: closing asks nothing.
            page.requestClose()
            compare(closeSpy.count, 1)
        }
    }
}
