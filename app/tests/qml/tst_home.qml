import QtQuick
import QtQuick.Controls
import QtTest
import Todo

// The home screen in a window of its own: what it shows for a given box,
// and real gestures on it (taps, swipes, long-press drags, dialogs).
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
        id: test
        name: "HomeScreen"
        when: windowShown

        // The Palatino designs "BookAntiqua" may resolve to: TeX Gyre Pagella,
        // which the package depends on, and on Windows also Book Antiqua and
        // Palatino Linotype, the faces Windows comes with.
        readonly property var bookFamilies: Qt.platform.os === "windows"
                                            ? ["Book Antiqua", "Palatino Linotype", "TeX Gyre Pagella"]
                                            : ["TeX Gyre Pagella"]

        // The text of `item` is set in one of the Palatino designs installed.
        // A Windows without any of them (Wine has none) has nothing to
        // resolve to.
        function expectBookFamily(item, message) {
            var installed = Qt.fontFamilies()
            var present = bookFamilies.filter(function(family) { return installed.indexOf(family) >= 0 })
            if (present.length === 0 && Qt.platform.os === "windows")
                return
            verify(present.indexOf(item.fontInfo.family) >= 0,
                   message + ": " + item.fontInfo.family + " is not one of " + present)
        }

        // A home screen over a box holding `queues` ([name, [[text, done]...]]
        // each; null for a first start) and `current`.
        function makePage(queues, current) {
            testBox.reset(queues, current)
            var page = createTemporaryObject(pageComponent, root)
            verify(page)
            waitForRendering(page)
            return page
        }

        function itemRow(page, i) {
            findChild(page, "itemList").forceLayout()
            return findChild(page, "itemList").itemAtIndex(i)
        }

        function queueRow(page, i) {
            findChild(page, "queueList").forceLayout()
            return findChild(page, "queueList").itemAtIndex(i)
        }

        function texts(page) {
            var result = []
            var items = testBox.storedQueues()[page.state.selectedQueue][1]
            for (var i = 0; i < items.length; ++i)
                result.push(items[i][0])
            return result
        }

        function names() {
            return testBox.storedQueues().map(function(q) { return q[0] })
        }

        // Slides a swipe row open: direction 1 to the right (edit), -1 to
        // the left (delete).
        function swipeOpen(row, direction) {
            var y = row.height / 2
            // Away from the check box at the row's right end.
            var x = direction > 0 ? row.width * 0.1 : row.width * 0.7
            mousePress(row, x, y)
            for (var step = 1; step <= 12; ++step)
                mouseMove(row, x + direction * row.width * 0.05 * step, y)
            mouseRelease(row, x + direction * row.width * 0.6, y)
            tryCompare(row.swipe, "complete", true)
        }

        function pressAction(row, direction) {
            swipeOpen(row, direction)
            mouseClick(row, direction > 0 ? row.width * 0.25 : row.width * 0.75, row.height / 2)
        }

        function openDrawer(page) {
            mouseClick(findChild(page, "menuButton"))
            tryCompare(findChild(page, "drawer"), "position", 1.0)
        }

        function verifyDrawerOpen(page, message) {
            verify(findChild(page, "drawer").visible, message)
            compare(findChild(page, "drawer").position, 1.0, message)
            tryCompare(findChild(page, "drawer"), "opened", true)
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // Long-presses row `from` of `list` at its centre and drags it so that
        // its centre ends at `targetY` (in the list's coordinates).
        function longPressDrag(list, from, targetY) {
            list.forceLayout()
            var row = list.itemAtIndex(from)
            var x = list.width / 2
            var y = row.y - list.contentY + row.height / 2
            mousePress(list, x, y)
            wait(1100)
            compare(list.dragFrom, from, "the long press starts the drag")
            var steps = 10
            for (var s = 1; s <= steps; ++s)
                mouseMove(list, x, y + (targetY - y) * s / steps)
            mouseRelease(list, x, targetY)
            compare(list.dragFrom, -1)
        }

        function centreOf(list, item) {
            return item.y - list.contentY + item.height / 2
        }

        // ------------------------------------------------------------ tests

        function test_firstStartShowsGeneralWithOnlyTheBlankRow() {
            var page = makePage(null, 0)
            compare(page.state.selectedQueue, 0)
            compare(testBox.storedQueues(), [["General", []]])
            compare(testBox.storedCurrent(), 0)
            compare(findChild(page, "itemList").count, 0)
            var blank = findChild(page, "itemList").footerItem
            compare(blank.rowKey, "0")
            compare(blank.height, 70)
            verify(findChild(page, "addButton").visible)

            var title = findChild(page, "title")
            compare(title.text, "Todo")
            verify(title.font.bold)
            expectBookFamily(title, "BookAntiqua resolves to a Palatino design")
            var logo = findChild(page, "logo")
            compare(logo.status, Image.Ready)
        }

        function test_noQueueState() {
            var page = makePage([], -1)
            var body = findChild(page, "noQueueText")
            verify(body.visible)
            compare(body.text, "Add a new queue.")
            verify(!findChild(page, "itemList").visible)
            verify(!findChild(page, "addButton").visible)

            openDrawer(page)
            var drawerText = findChild(findChild(page, "drawer").contentItem, "noQueueDrawerText")
            verify(drawerText.visible)
            compare(drawerText.text, "Add a new queue")
            verify(!findChild(page, "queueList").visible)

            // "Add" still opens the add-queue dialog; its field has the
            // focus; Enter saves.
            mouseClick(findChild(findChild(page, "drawer").contentItem, "addQueueButton"))
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            compare(findChild(page, "dialogBox").field.placeholderText, "Queue")
            verify(findChild(page, "dialogBox").field.activeFocus)
            typeText("Work")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            compare(page.state.selectedQueue, 0)
            compare(names(), ["Work"])
            verifyDrawerOpen(page, "the drawer stays open")
            verify(!body.visible)
            verify(findChild(page, "queueList").visible)
        }

        function test_rowsShowTheirStateAndTheNextToDo() {
            var page = makePage([["Q", [["done", true], ["next", false], ["later", false]]]], 0)
            compare(findChild(page, "itemList").count, 3)
            compare(findChild(page, "itemList").footerItem.rowKey, "3")
            var done = itemRow(page, 0), next = itemRow(page, 1), later = itemRow(page, 2)
            compare([done.rowKey, next.rowKey, later.rowKey], ["0", "1", "2"])

            compare(done.boxColor, Qt.color("#9C27B0"))
            verify(done.textItem.font.strikeout)
            verify(done.checkBox.checked)
            expectBookFamily(done.textItem, "a row's text is set in a Palatino design")

            compare(next.boxColor, Qt.color("#4CAF50"))
            verify(findChild(next, "nextTodoMark").visible)
            compare(findChild(next, "nextTodoText").text, "Next Todo")
            verify(findChild(next, "nextTodoLineBelow").visible)
            verify(!next.textItem.font.strikeout)
            verify(!next.checkBox.checked)

            compare(later.boxColor, Qt.color("#42A5F5"))
            verify(!findChild(later, "nextTodoMark").visible)
            verify(!findChild(later, "nextTodoLineBelow").visible)
            verify(!findChild(done, "nextTodoMark").visible)
        }

        function test_checkingOffHandsOnTheMarking() {
            var page = makePage([["Q", [["done", true], ["next", false], ["later", false]]]], 0)
            mouseClick(itemRow(page, 1).checkBox)
            compare(page.state.top, 2)
            verify(itemRow(page, 1).isDone)
            verify(itemRow(page, 2).isTop)
            verify(!findChild(itemRow(page, 1), "nextTodoMark").visible)
            compare(testBox.storedQueues()[0][1][1], ["next", true])

            mouseClick(itemRow(page, 2).checkBox)
            compare(page.state.top, -1)
            for (var i = 0; i < 3; ++i) {
                verify(!itemRow(page, i).isTop)
                compare(itemRow(page, i).boxColor, Qt.color("#9C27B0"))
            }
        }

        function test_swipeRightEditsAnItem() {
            var page = makePage([["Q", [["first", true], ["second", false]]]], 0)
            var row = itemRow(page, 0).swipeRow
            swipeOpen(row, 1)
            // The edit pane fills the left half.
            var button = findChild(row.swipe.leftItem, "editButton")
            verify(button.width > row.width * 0.4)
            compare(button.color, Qt.color("#FFEB3B"))
            mouseClick(row, row.width * 0.25, row.height / 2)
            tryCompare(findChild(page, "editBox"), "opened", true)
            tryCompare(row.swipe, "position", 0)
            compare(findChild(page, "editBox").field.text, "first")
            compare(findChild(page, "editBox").field.placeholderText, "Sorvi")
            verify(findChild(page, "editBox").field.activeFocus)

            findChild(page, "editBox").field.selectAll()
            typeText("Changed")
            mouseClick(findChild(page, "editBox").saveButton)
            tryCompare(findChild(page, "editBox"), "visible", false)
            compare(texts(page), ["Changed", "second"])
            verify(itemRow(page, 0).isDone, "editing keeps the done flag")
            compare(page.state.inputText, "")
        }

        function test_swipeLeftDeletesAnItemAtOnce() {
            var page = makePage([["Q", [["first", false], ["second", false]]]], 0)
            var row = itemRow(page, 0).swipeRow
            swipeOpen(row, -1)
            compare(findChild(row.swipe.rightItem, "deleteButton").color, Qt.color("#F44336"))
            mouseClick(row, row.width * 0.75, row.height / 2)
            compare(findChild(page, "itemList").count, 1)
            compare(texts(page), ["second"])
            verify(itemRow(page, 0).isTop)
            // No confirmation is asked (the box is made only when one is).
            verify(findChild(page, "confirmationBox") === null || !findChild(page, "confirmationBox").visible)
        }

        function test_dismissedDialogKeepsItsText() {
            var page = makePage([["Q", []]], 0)
            mouseClick(findChild(page, "addButton"))
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            compare(findChild(page, "dialogBox").field.placeholderText, "Todo")
            mouseClick(findChild(page, "dialogBox").field)
            typeText("half")
            // A tap outside the dialog closes it without saving.
            mouseClick(root, 10, 10)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            compare(findChild(page, "itemList").count, 0)
            compare(page.state.inputText, "half")
            compare(page.state.dialog, MyHomePageState.NoDialog)

            // The next dialog shows the leftover text; Escape acts like a
            // tap outside.
            mouseClick(findChild(page, "addButton"))
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            compare(findChild(page, "dialogBox").field.text, "half")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            compare(findChild(page, "itemList").count, 0)

            // "Save" with the leftover text adds it.
            mouseClick(findChild(page, "addButton"))
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            mouseClick(findChild(page, "dialogBox").saveButton)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            compare(texts(page), ["half"])
        }

        function test_longPressDragsItems() {
            var page = makePage([["Q", [["a", false], ["b", false], ["c", false]]]], 0)
            var list = findChild(page, "itemList")
            list.forceLayout()
            // Item 0 to just above the blank row.
            var between = (centreOf(list, list.itemAtIndex(2)) + centreOf(list, list.footerItem)) / 2
            longPressDrag(list, 0, between)
            compare(texts(page), ["b", "c", "a"])
            verify(itemRow(page, 0).isTop)
            verify(!itemRow(page, 2).isTop, "the moved row no longer shows the marking")

            // The last item to the top.
            list.forceLayout()
            longPressDrag(list, 2, centreOf(list, list.itemAtIndex(0)) - 20)
            compare(texts(page), ["a", "b", "c"])

            // Below the blank row: to the end.
            list.forceLayout()
            longPressDrag(list, 0, centreOf(list, list.footerItem) + 20)
            compare(texts(page), ["b", "c", "a"])
            compare(list.count, 3)
        }

        function test_dragNearTheBottomEdgeScrollsTheList() {
            var stored = []
            for (var i = 0; i < 25; ++i)
                stored.push(["item " + i, false])
            var page = makePage([["Q", stored]], 0)
            var list = findChild(page, "itemList")
            list.forceLayout()
            var row = list.itemAtIndex(1)
            var x = list.width / 2
            var y = centreOf(list, row)
            mousePress(list, x, y)
            wait(1100)
            compare(list.dragFrom, 1)
            var edge = list.height - 8
            for (var s = 1; s <= 10; ++s)
                mouseMove(list, x, y + (edge - y) * s / 10)
            tryVerify(function() { return list.contentY > 400 }, 5000, "the list scrolls under the held row")
            // The held row is still there, under the pointer.
            verify(list.dragItem !== null, "the dragged row lives on")
            verify(list.dragItem.visible)
            var held = list.dragItem.mapToItem(list, 0, list.dragItem.height / 2)
            verify(Math.abs(held.y - edge) < list.dragItem.height, "under the pointer: " + held.y)
            mouseRelease(list, x, edge)
            var moved = texts(page).indexOf("item 1")
            verify(moved > 8, "dropped far below its place: " + moved)
            compare(texts(page).length, 25)
        }

        function test_drawerRowsChooseRenameAndDelete() {
            var page = makePage([["A", [["in A", false]]], ["B", [["in B", false]]], ["C", []]], 0)
            openDrawer(page)
            compare(findChild(findChild(page, "drawer").contentItem, "queuesHeading").text, "Queues")
            compare(findChild(page, "queueList").count, 3)
            compare(queueRow(page, 2).rowKey, "2")
            compare(queueRow(page, 0).bandColor, Qt.color("#424242"))
            compare(queueRow(page, 1).bandColor, Qt.color("#212121"))

            // A tap chooses the queue; the drawer stays open and the body
            // follows.
            mouseClick(queueRow(page, 1))
            compare(page.state.selectedQueue, 1)
            compare(testBox.storedCurrent(), 1)
            verifyDrawerOpen(page)
            compare(queueRow(page, 1).bandColor, Qt.color("#424242"))
            compare(queueRow(page, 0).bandColor, Qt.color("#212121"))
            compare(itemRow(page, 0).itemText, "in B")

            // Rename through the edit action.
            pressAction(queueRow(page, 2), 1)
            tryCompare(findChild(page, "editBox"), "opened", true)
            compare(findChild(page, "editBox").field.text, "C")
            compare(findChild(page, "editBox").field.placeholderText, "Queue")
            mouseClick(findChild(page, "editBox").field)
            findChild(page, "editBox").field.selectAll()
            typeText("Later")
            keyClick(Qt.Key_Enter)
            tryCompare(findChild(page, "editBox"), "visible", false)
            compare(names(), ["A", "B", "Later"])
            verifyDrawerOpen(page)

            // Delete asks first: "Cancel" and a tap outside change nothing.
            pressAction(queueRow(page, 0), -1)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            compare(findChild(findChild(page, "confirmationBox").contentItem, "question").text,
                    "Are you sure you want to delete this queue?")
            compare(findChild(findChild(page, "confirmationBox").contentItem, "deleteBackground").color,
                    Qt.color("#B30000"))
            mouseClick(findChild(page, "confirmationBox").cancelButton)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["A", "B", "Later"])

            pressAction(queueRow(page, 0), -1)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            mouseClick(root, 10, 10)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["A", "B", "Later"])
            verifyDrawerOpen(page, "a tap outside closes only the dialog")

            pressAction(queueRow(page, 0), -1)
            tryCompare(findChild(page, "confirmationBox"), "opened", true)
            mouseClick(findChild(page, "confirmationBox").deleteButton)
            tryCompare(findChild(page, "confirmationBox"), "visible", false)
            compare(names(), ["B", "Later"])
            compare(page.state.selectedQueue, 0, "B stays current, one place up")
            verifyDrawerOpen(page)
        }

        function test_longPressDragsQueues() {
            var page = makePage([["A", []], ["B", []], ["C", []]], 1)
            openDrawer(page)
            var list = findChild(page, "queueList")
            list.forceLayout()
            // Queue A below the last row: it moves to the end and is current.
            longPressDrag(list, 0, centreOf(list, list.itemAtIndex(2)) + 20)
            compare(names(), ["B", "C", "A"])
            compare(page.state.selectedQueue, 2)
            compare(queueRow(page, 2).bandColor, Qt.color("#424242"))
            verifyDrawerOpen(page)
        }
    }
}
