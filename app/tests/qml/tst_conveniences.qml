import QtQuick
import QtQuick.Controls
import QtTest
import Todo

// Moving a to-do to another queue, clearing done to-dos, the queues'
// counts, finding, and the shortcuts shown in menus and in their window:
// by mouse and by keyboard, each checked against the box.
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
        name: "Conveniences"
        when: windowShown

        function makePage(queues, current) {
            testBox.reset(queues, current)
            var page = createTemporaryObject(pageComponent, root)
            verify(page)
            waitForRendering(page)
            findChild(page, "itemList").forceActiveFocus()
            return page
        }

        function stored() {
            return testBox.storedQueues()
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function row(list, i) {
            list.forceLayout()
            return list.itemAtIndex(i)
        }

        function rightClick(item) {
            mouseClick(item, item.width / 2, item.height / 2, Qt.RightButton)
        }

        // The texts of a menu's entries that are shown.
        function entries(menu) {
            var texts = []
            for (var i = 0; i < menu.count; ++i) {
                var entry = menu.itemAt(i)
                if (entry.visible)
                    texts.push(entry.text)
            }
            return texts
        }

        function entry(menu, text) {
            for (var i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i).text === text)
                    return menu.itemAt(i)
            }
            return null
        }

        function undoText(page) {
            return findChild(findChild(page, "undoBar"), "undoText").text
        }

        // ------------------------------------------------------------ move

        function test_moveToQueueFromTheItemMenu() {
            var page = makePage([["A", [["a", false], ["b", false], ["c", true]]], ["B", [["x", false]]], ["C", []]], 0)
            rightClick(row(findChild(page, "itemList"), 1))
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            var moveTo = findChild(findChild(page, "itemMenu").contentItem, "itemMenuMoveTo")
            verify(moveTo)
            compare(moveTo.text, "Move to queue")
            compare(findChild(moveTo, "shortcutText").text, "Ctrl+M", "the entry shows its keys")
            compare(findChild(findChild(findChild(page, "itemMenu").contentItem, "itemMenuEdit"), "shortcutText").text, "F2")
            mouseClick(moveTo)
            var submenu = moveTo.subMenu
            tryCompare(submenu, "opened", true)
            compare(entries(submenu), ["B", "C"], "the other queues, in order")
            mouseClick(entry(submenu, "B"))
            tryCompare(findChild(page, "itemMenu"), "visible", false)

            compare(stored(), [["A", [["a", false], ["c", true]]], ["B", [["x", false], ["b", false]]], ["C", []]])
            compare(testBox.storedCurrent(), 0, "the current queue stays")
            compare(undoText(page), "Moved \"b\" to \"B\"")
            mouseClick(findChild(findChild(page, "undoBar"), "undoButton"))
            compare(stored(), [["A", [["a", false], ["b", false], ["c", true]]], ["B", [["x", false]]], ["C", []]])
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(stored()[1][1], [["x", false], ["b", false]], "redone")
        }

        function test_moveToQueueByKeys() {
            var page = makePage([["A", []], ["B", [["a", false], ["b", false]]], ["C", []]], 1)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_M, Qt.ControlModifier)
            tryCompare(findChild(page, "moveMenu"), "opened", true)
            compare(entries(findChild(page, "moveMenu")), ["A", "C"])
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "moveMenu"), "visible", false)
            compare(stored(), [["A", []], ["B", [["a", false]]], ["C", [["b", false]]]])
            compare(testBox.storedCurrent(), 1)
            verify(findChild(page, "itemList").activeFocus, "the keys go back to the list")
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(stored(), [["A", []], ["B", [["a", false], ["b", false]]], ["C", []]])
        }

        function test_withOneQueueThereIsNowhereToMove() {
            var page = makePage([["Only", [["a", false]]]], 0)
            keyClick(Qt.Key_M, Qt.ControlModifier)
            tryCompare(findChild(page, "moveMenu"), "opened", true)
            compare(entries(findChild(page, "moveMenu")), ["No other queue"])
            verify(!entry(findChild(page, "moveMenu"), "No other queue").enabled)
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "moveMenu"), "visible", false)
            compare(stored(), [["Only", [["a", false]]]])
        }

        // ------------------------------------------------------------ clear done

        function test_clearDoneFromTheTopBarAndFromTheDrawer() {
            var page = makePage([["A", [["a", true], ["b", false], ["c", true]]], ["B", [["x", true]]]], 0)
            mouseClick(findChild(page, "moreButton"))
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            var clear = findChild(findChild(page, "moreMenu").contentItem, "moreMenuClearDone")
            verify(clear.enabled)
            mouseClick(clear)
            tryCompare(findChild(page, "moreMenu"), "visible", false)
            compare(stored(), [["A", [["b", false]]], ["B", [["x", true]]]])
            compare(undoText(page), "Cleared 2 done to-dos from \"A\"")

            // Nothing left done in A: the entry is off, and F10 opens the menu.
            keyClick(Qt.Key_F10)
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            verify(!findChild(findChild(page, "moreMenu").contentItem, "moreMenuClearDone").enabled)
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "moreMenu"), "visible", false)

            // The drawer's menu clears the queue of its row, not the current one.
            mouseClick(findChild(page, "menuButton"))
            tryCompare(findChild(page, "drawer"), "opened", true)
            rightClick(row(findChild(page, "queueList"), 1))
            tryCompare(findChild(page, "queueMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "queueMenu").contentItem, "queueMenuClearDone"))
            compare(stored(), [["A", [["b", false]]], ["B", []]])
            compare(testBox.storedCurrent(), 0)
            compare(undoText(page), "Cleared one done to-do from \"B\"")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "drawer"), "visible", false)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(stored(), [["A", [["a", true], ["b", false], ["c", true]]], ["B", [["x", true]]]])
        }

        // ------------------------------------------------------------ counts

        function test_queueRowsCountWhatIsStillToDo() {
            var page = makePage([["A", [["a", true], ["b", false]]], ["B", []]], 0)
            mouseClick(findChild(page, "menuButton"))
            tryCompare(findChild(page, "drawer"), "opened", true)
            var a = row(findChild(page, "queueList"), 0), b = row(findChild(page, "queueList"), 1)
            compare(findChild(a, "toDoCountText").text, "1")
            compare(findChild(b, "toDoCountText").text, "0")
            compare(a.Accessible.name, "A, current queue, 1 to do")
            compare(b.Accessible.name, "B, 0 to do")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "drawer"), "visible", false)

            // Unchecking, then moving an item: both rows follow.
            findChild(page, "itemList").currentIndex = 0
            keyClick(Qt.Key_Space)
            compare(findChild(a, "toDoCountText").text, "2")
            keyClick(Qt.Key_M, Qt.ControlModifier)
            tryCompare(findChild(page, "moveMenu"), "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "moveMenu"), "visible", false)
            compare(findChild(a, "toDoCountText").text, "1")
            compare(findChild(b, "toDoCountText").text, "1")
            compare(b.Accessible.name, "B, 1 to do")
        }

        function test_anEmptyQueueSaysHowToAddAToDo() {
            var page = makePage([["A", []]], 0)
            verify(findChild(page, "emptyHint").visible)
            compare(findChild(page, "emptyHint").text, "Nothing to do \u2014 add a to-do with +")
            keyClick(Qt.Key_N, Qt.ControlModifier)
            tryCompare(findChild(page, "dialogBox"), "opened", true)
            typeText("a")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page, "dialogBox"), "visible", false)
            tryCompare(findChild(page, "emptyHint"), "visible", false)
        }

        // ------------------------------------------------------------ find

        function test_findFiltersAndActsOnTheRealItems() {
            var page = makePage([["Q", [["Buy milk", false], ["Call mom", false], ["Oat MILK", false], ["Pay rent", false]]]], 0)
            keyClick(Qt.Key_F, Qt.ControlModifier)
            verify(findChild(page, "findBar").visible)
            var field = findChild(page, "findBar").field
            verify(field.activeFocus, "typing goes to the search field")
            compare(field.Accessible.name, "Find to-dos")
            typeText("milk")
            compare(findChild(page, "itemList").count, 2)
            compare(row(findChild(page, "itemList"), 1).itemText, "Oat MILK")

            // Down gives the keys to the found rows; they act on the items.
            keyClick(Qt.Key_Down)
            verify(findChild(page, "itemList").activeFocus)
            findChild(page, "itemList").currentIndex = 1
            keyClick(Qt.Key_Space)
            compare(stored()[0][1][2], ["Oat MILK", true], "the third item is checked, not the second")
            keyClick(Qt.Key_Up, Qt.AltModifier)
            compare(stored()[0][1][0][0], "Buy milk", "rows are not moved while Find filters")
            rightClick(row(findChild(page, "itemList"), 1))
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            verify(!findChild(findChild(page, "itemMenu").contentItem, "itemMenuUp").enabled)
            mouseClick(findChild(findChild(page, "itemMenu").contentItem, "itemMenuDelete"))
            compare(stored()[0][1], [["Buy milk", false], ["Call mom", false], ["Pay rent", false]])
            compare(findChild(page, "itemList").count, 1)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(findChild(page, "itemList").count, 2, "the undone delete is found again")

            // Nothing found: said in the list's space.
            field.text = "zzz"
            tryCompare(findChild(page, "emptyHint"), "visible", true)
            compare(findChild(page, "emptyHint").text, "No to-do here contains \u201Czzz\u201D.")

            // Escape clears and closes; every item is back.
            field.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            verify(!findChild(page, "findBar").visible)
            compare(page.state.foundItems.query, "")
            compare(findChild(page, "itemList").count, 4)
            verify(findChild(page, "itemList").activeFocus)
        }

        function test_enterOnAFoundRowMakesItCurrent() {
            var items = []
            for (var i = 0; i < 40; ++i)
                items.push(["item " + i, false])
            items.push(["Äpfel kaufen", false])
            var page = makePage([["Q", items]], 0)
            mouseClick(findChild(page, "moreButton"))
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            mouseClick(findChild(findChild(page, "moreMenu").contentItem, "moreMenuFind"))
            tryCompare(findChild(page, "moreMenu"), "visible", false)
            verify(findChild(page, "findBar").visible)
            verify(findChild(page, "findBar").field.activeFocus, "the keys go to the field, not back to the list")
            findChild(page, "findBar").field.text = "ÄPFEL"
            compare(findChild(page, "itemList").count, 1)
            findChild(page, "findBar").field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(!findChild(page, "findBar").visible)
            compare(findChild(page, "itemList").currentIndex, 40)
            findChild(page, "itemList").forceLayout()
            var found = findChild(page, "itemList").itemAtIndex(40)
            verify(found)
            tryVerify(function() {
                var top = found.mapToItem(findChild(page, "itemList"), 0, 0).y
                return top >= 0 && top + found.height <= findChild(page, "itemList").height
            }, 3000, "the found item is in sight")
        }

        // ------------------------------------------------------------ shortcuts

        function test_theShortcutsWindowListsEveryShortcut() {
            var page = makePage([["Q", [["a", false]]]], 0)
            keyClick(Qt.Key_F1)
            tryCompare(findChild(page, "shortcutsDialog"), "opened", true)
            var list = findChild(page, "shortcutsDialog").list
            var lines = findChild(page, "homeCommands").guideLines()
            compare(list.count, lines.length)
            var actions = []
            for (var i = 0; i < list.count; ++i)
                actions.push(lines[i].action)
            verify(actions.indexOf("Move an item to another queue") >= 0)
            verify(actions.indexOf("See the keyboard shortcuts") >= 0)
            verify(list.activeFocus, "the keys scroll the list")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "shortcutsDialog"), "visible", false)
            verify(findChild(page, "itemList").activeFocus)

            // Also from the top bar's menu; Close closes it.
            mouseClick(findChild(page, "moreButton"))
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            var entry = findChild(findChild(page, "moreMenu").contentItem, "moreMenuShortcuts")
            compare(findChild(entry, "shortcutText").text, "F1")
            mouseClick(entry)
            tryCompare(findChild(page, "shortcutsDialog"), "opened", true)
            verify(findChild(page, "shortcutsDialog").list.activeFocus, "the keys stay in the window")
            mouseClick(findChild(page, "shortcutsDialog").closeButton)
            tryCompare(findChild(page, "shortcutsDialog"), "visible", false)
            compare(stored(), [["Q", [["a", false]]]])
        }

        // Whether entry i of the list lies wholly in its view.
        function inSight(list, i) {
            list.forceLayout()
            var item = list.itemAtIndex(i)
            if (!item)
                return false
            var top = item.y - list.contentY
            return top >= 0 && top + item.height <= list.height + 1
        }

        // In a window too low for all of them, the keys reach every entry
        // and keep the current one in sight; Tab goes on to Close.
        function test_theKeysReachEveryShortcut_data() {
            return [
                { tag: "Down", key: Qt.Key_Down },
                { tag: "Page Down", key: Qt.Key_PageDown },
                { tag: "End", key: Qt.Key_End },
            ]
        }

        function test_theKeysReachEveryShortcut(data) {
            var page = makePage([["Q", [["a", false]]]], 0)
            keyClick(Qt.Key_F1)
            var dialog = findChild(page, "shortcutsDialog")
            tryCompare(dialog, "opened", true)
            var list = dialog.list
            var last = list.count - 1
            compare(list.currentIndex, 0)
            verify(!inSight(list, last), "the window is too low to show every entry")
            for (var presses = 0; list.currentIndex < last && presses <= list.count; ++presses) {
                var before = list.currentIndex
                keyClick(data.key)
                verify(list.currentIndex > before, "each press moves on")
                verify(inSight(list, list.currentIndex), "entry " + list.currentIndex + " is in sight")
            }
            compare(list.currentIndex, last)
            verify(inSight(list, last))
            keyClick(data.key)
            compare(list.currentIndex, last, "the end stays the end")

            // And back the same way.
            var back = data.key === Qt.Key_Down ? Qt.Key_Up : (data.key === Qt.Key_End ? Qt.Key_Home : Qt.Key_PageUp)
            for (presses = 0; list.currentIndex > 0 && presses <= list.count; ++presses)
                keyClick(back)
            compare(list.currentIndex, 0)
            verify(inSight(list, 0))

            keyClick(Qt.Key_Tab)
            verify(dialog.closeButton.activeFocus, "Licences shows only in an installed program: Tab goes to Close")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(list.activeFocus, "and back to the list")
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
        }
    }
}
