import QtQuick
import QtQuick.Controls
import QtTest
import Todo

// Entering to-dos beyond typing one: pasted lines, several in a row, copy
// and paste on the list; undo and redo from the menu; finding in the other
// queues. Each step is checked against the box.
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

    // Reaches the clipboard as a text field does.
    TextEdit {
        id: clipboard
        visible: false
        function put(text) {
            clipboard.text = text
            clipboard.selectAll()
            clipboard.copy()
        }
        function read() {
            clipboard.text = ""
            clipboard.paste()
            return clipboard.text
        }
    }

    TestCase {
        name: "Entry"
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

        function openAddDialog(page) {
            keyClick(Qt.Key_N, Qt.ControlModifier)
            var dialog = findChild(page, "dialogBox")
            tryCompare(dialog, "opened", true)
            return dialog
        }

        // The dialog grows for the question after a paste: its buttons
        // are where they show only after the next frame.
        function settle(dialog) {
            waitForRendering(dialog.contentItem)
        }

        function menuEntry(page, menu, name) {
            return findChild(findChild(page, menu).contentItem, name)
        }

        // ------------------------------------------------------ pasting

        function test_pastedLinesCanBecomeOneToDoEach() {
            var page = makePage([["Q", [["old", true]]]], 0)
            clipboard.put("Apples\nPears\r\nPlums\n")
            var dialog = openAddDialog(page)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(dialog.field.text, "Apples Pears Plums", "the field shows one line")
            var offer = findChild(dialog, "linesOffer")
            verify(offer.visible)
            var add = findChild(dialog, "addLinesButton")
            compare(add.text, "Add 3 to-dos, one per line")
            compare(stored(), [["Q", [["old", true]]]], "nothing stored before the answer")
            settle(dialog)
            mouseClick(add)
            tryCompare(dialog, "visible", false)
            compare(stored(), [["Q", [["old", true], ["Apples", false], ["Pears", false], ["Plums", false]]]])
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(stored(), [["Q", [["old", true]]]], "one undo takes them all back")
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(stored()[0][1].length, 4)
        }

        function test_pastedLinesCanStayOneLine() {
            var page = makePage([["Q", []]], 0)
            clipboard.put("Apples\nPears")
            var dialog = openAddDialog(page)
            typeText("Buy ")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(dialog.field.text, "Buy Apples Pears")
            compare(findChild(dialog, "addLinesButton").text, "Add 2 to-dos, one per line")
            settle(dialog)
            mouseClick(findChild(dialog, "keepLineButton"))
            verify(!findChild(dialog, "linesOffer").visible)
            verify(dialog.field.activeFocus, "the keys go back to the field")
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "visible", false)
            compare(stored(), [["Q", [["Buy Apples Pears", false]]]], "stored as the field showed it")
        }

        function test_pastingOntoTheListAddsOrAsks() {
            var page = makePage([["Q", [["a", false]]]], 0)
            clipboard.put("Call mom\n")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(stored(), [["Q", [["a", false], ["Call mom", false]]]], "one line: added at once")
            compare(findChild(page, "itemList").currentIndex, 1, "and current")

            clipboard.put("x\ny")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            var dialog = findChild(page, "dialogBox")
            tryCompare(dialog, "opened", true)
            compare(dialog.field.text, "x y")
            settle(dialog)
            mouseClick(findChild(dialog, "addLinesButton"))
            tryCompare(dialog, "visible", false)
            compare(stored(), [["Q", [["a", false], ["Call mom", false], ["x", false], ["y", false]]]])

            // By mouse: the menu of more actions.
            clipboard.put("z")
            mouseClick(findChild(page, "moreButton"))
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            var paste = menuEntry(page, "moreMenu", "moreMenuPaste")
            compare(paste.text, "Paste as to-dos")
            mouseClick(paste)
            compare(stored()[0][1].length, 5)
            compare(stored()[0][1][4], ["z", false])
        }

        // ------------------------------------------------- several in a row

        function test_shiftEnterAndTheButtonGoOnAdding() {
            var page = makePage([["Q", []]], 0)
            var dialog = openAddDialog(page)
            typeText("a")
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            verify(dialog.opened, "the dialog stays open")
            compare(dialog.field.text, "")
            verify(dialog.field.activeFocus)
            compare(stored(), [["Q", [["a", false]]]])
            typeText("b")
            var another = findChild(dialog, "saveAnotherButton")
            verify(another.visible)
            mouseClick(another)
            compare(dialog.field.text, "")
            verify(dialog.field.activeFocus, "the focus is back in the field after a click")
            typeText("c")
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "visible", false)
            compare(stored(), [["Q", [["a", false], ["b", false], ["c", false]]]])
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(stored(), [["Q", [["a", false], ["b", false]]]], "each is its own step")

            // The queue dialog saves once and closes.
            keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
            tryCompare(dialog, "opened", true)
            verify(!findChild(dialog, "saveAnotherButton").visible)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
        }

        // ------------------------------------------------- undo in the menu

        function test_theMenuNamesWhatUndoAndRedoDo() {
            var page = makePage([["Q", [["Milk", false]]]], 0)
            keyClick(Qt.Key_F10)
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            var undo = menuEntry(page, "moreMenu", "moreMenuUndo")
            var redo = menuEntry(page, "moreMenu", "moreMenuRedo")
            compare(undo.text, "Undo")
            verify(!undo.enabled, "nothing to undo: grey")
            verify(!redo.enabled)
            compare(findChild(undo, "shortcutText").text, "Ctrl+Z")
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "moreMenu"), "visible", false)

            keyClick(Qt.Key_Space)
            compare(stored(), [["Q", [["Milk", true]]]])
            mouseClick(findChild(page, "moreButton"))
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            compare(undo.text, "Undo check off \u201CMilk\u201D")
            verify(undo.enabled)
            mouseClick(undo)
            tryCompare(findChild(page, "moreMenu"), "visible", false)
            compare(stored(), [["Q", [["Milk", false]]]])

            mouseClick(findChild(page, "moreButton"))
            tryCompare(findChild(page, "moreMenu"), "opened", true)
            compare(redo.text, "Redo check off \u201CMilk\u201D")
            verify(!undo.enabled)
            mouseClick(redo)
            tryCompare(findChild(page, "moreMenu"), "visible", false)
            compare(stored(), [["Q", [["Milk", true]]]])
        }

        // ------------------------------------------------------------ copy

        function test_copyPutsTheCurrentItemOnTheClipboard() {
            var page = makePage([["Q", [["Buy milk", false], ["Call mom", false]]]], 0)
            var list = findChild(page, "itemList")
            clipboard.put("")
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_C, Qt.ControlModifier)
            compare(clipboard.read(), "Call mom")

            list.forceLayout()
            var row = list.itemAtIndex(0)
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            var copy = menuEntry(page, "itemMenu", "itemMenuCopy")
            compare(findChild(copy, "shortcutText").text, "Ctrl+C")
            mouseClick(copy)
            compare(clipboard.read(), "Buy milk")
            compare(stored(), [["Q", [["Buy milk", false], ["Call mom", false]]]], "nothing changed")

            // In the find field Ctrl+C copies the field's text.
            keyClick(Qt.Key_F, Qt.ControlModifier)
            typeText("mom")
            findChild(page, "findField").selectAll()
            keyClick(Qt.Key_C, Qt.ControlModifier)
            compare(clipboard.read(), "mom")
        }

        // ------------------------------------------------------------ find

        function test_findShowsAndGoesToMatchesInOtherQueues() {
            var page = makePage([["A", [["Café", false]]], ["B", [["Bread", false], ["cafe au lait", false]]],
                                 ["C", [["Straße", false]]]], 0)
            keyClick(Qt.Key_F, Qt.ControlModifier)
            typeText("cafe")
            var list = findChild(page, "itemList")
            compare(list.count, 1, "accents do not count")
            var others = findChild(page, "otherQueueMatches")
            verify(others.visible)
            var match = findChild(others, "otherMatch")
            compare(match.Accessible.name, "cafe au lait, in B")
            mouseClick(match)
            compare(testBox.storedCurrent(), 1, "its queue is current")
            tryCompare(list, "currentIndex", 1)
            compare(list.count, 2, "the whole queue, Find closed")

            // Nothing here, something there: Enter goes there.
            keyClick(Qt.Key_F, Qt.ControlModifier)
            typeText("STRASSE")
            compare(list.count, 0)
            verify(!findChild(page, "emptyHint").visible)
            keyClick(Qt.Key_Return)
            tryCompare(list, "count", 1)
            compare(testBox.storedCurrent(), 2)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(testBox.storedCurrent(), 1, "going there is undone like a choice of queue")

            // By keys only: Down from the field to the matches, Down to
            // the next, Enter goes there.
            keyClick(Qt.Key_F, Qt.ControlModifier)
            typeText("a")  // "Bread" and "cafe au lait" here; "Café" and "Straße" elsewhere
            compare(list.count, 2)
            compare(findChild(page, "otherMatchRows").count, 2)
            keyClick(Qt.Key_Backspace)
            typeText("stra")
            compare(list.count, 0)
            keyClick(Qt.Key_Down)
            verify(findChild(page, "otherMatchRows").itemAt(0).activeFocus, "Down reaches the other queues' matches")
            keyClick(Qt.Key_Up)
            verify(findChild(page, "findField").activeFocus, "and Up goes back to the field")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(list, "count", 1)
            compare(testBox.storedCurrent(), 2)
        }

        function test_theItemMenuSaysWhyMovingWaitsWhileFinding() {
            var page = makePage([["Q", [["milk", false], ["oat milk", false], ["bread", false]]]], 0)
            var list = findChild(page, "itemList")
            list.forceLayout()
            var row = list.itemAtIndex(1)
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            verify(!menuEntry(page, "itemMenu", "itemMenuMoveReason").visible)
            verify(menuEntry(page, "itemMenu", "itemMenuUp").enabled)
            keyClick(Qt.Key_Escape)
            tryCompare(findChild(page, "itemMenu"), "visible", false)

            keyClick(Qt.Key_F, Qt.ControlModifier)
            typeText("milk")
            list.forceLayout()
            row = list.itemAtIndex(1)
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryCompare(findChild(page, "itemMenu"), "opened", true)
            verify(!menuEntry(page, "itemMenu", "itemMenuUp").enabled)
            verify(!menuEntry(page, "itemMenu", "itemMenuDown").enabled)
            var reason = menuEntry(page, "itemMenu", "itemMenuMoveReason")
            verify(reason.visible)
            compare(reason.text, "Close Find to move items")
        }
    }
}
