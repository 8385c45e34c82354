import QtQuick
import QtQuick.Controls
import QtTest
import Todo

// The keyboard shortcuts guide is made of the commands: it says what the
// README's table says, a command with keys cannot be missing from it, and
// no command's keys act while a popup is open over the page.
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

    // The clipboard, read and written through a field's copy and paste.
    TextInput {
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
        name: "Shortcuts"
        when: windowShown

        readonly property var queues: [["Home", [["a", false], ["b", true], ["c", false]]], ["Work", [["d", false]]]]

        function makePage() {
            testBox.reset(queues, 0)
            var page = createTemporaryObject(pageComponent, root)
            verify(page)
            waitForRendering(page)
            findChild(page, "itemList").forceActiveFocus()
            return page
        }

        // What a command shows of itself, for the messages.
        function named(command) {
            return command.text !== "" ? command.text : (command.guide !== "" ? command.guide : String(command.sequences))
        }

        function test_theGuideIsTheReadmeTable() {
            var page = makePage()
            var lines = findChild(page, "homeCommands").guideLines()
            verify(readmeShortcuts.length > 10, "the README's table is read")
            for (var i = 0; i < Math.min(lines.length, readmeShortcuts.length); ++i) {
                compare(lines[i].action, readmeShortcuts[i].action, "line " + i)
                compare(lines[i].keys, readmeShortcuts[i].keys, "line " + i)
            }
            compare(lines.length, readmeShortcuts.length)
        }

        // Each command with keys has its line in the guide, its own or the
        // one it names, and that line shows the keys its menu entry shows.
        function test_everyCommandWithKeysIsInTheGuide() {
            var page = makePage()
            var commands = findChild(page, "homeCommands")
            var lines = commands.guideLines()
            var list = commands.commandList()
            verify(list.length > 20, "the commands are found")
            for (var i = 0; i < list.length; ++i) {
                var command = list[i]
                if (command.sequences.length === 0)
                    continue
                var line = command.guideWith !== null ? command.guideWith : command
                verify(line.guide !== "" && line.guideKeys !== "", named(command) + " has a line")
                var shown = lines.filter(function(l) { return l.action === line.guide && l.keys === line.guideKeys })
                compare(shown.length, 1, named(command) + " is in the guide once")
                if (command.keys !== "")
                    verify(line.guideKeys.indexOf(command.keys) >= 0,
                           named(command) + ": " + command.keys + " in \u201C" + line.guideKeys + "\u201D")
            }
        }

        // The keys of a row's commands belong to the list's rows: a match of
        // Find in another queue, in the list's footer, takes Enter and Space
        // itself even while the list shows found rows.
        function test_aMatchInAnotherQueueKeepsItsKeys_data() {
            return [
                { tag: "Enter", key: Qt.Key_Return },
                { tag: "Space", key: Qt.Key_Space },
            ]
        }

        function test_aMatchInAnotherQueueKeepsItsKeys(data) {
            testBox.reset([["Home", [["bread", false], ["cafe au lait", false]]], ["Work", [["Caf\u00e9", false]]]], 0)
            var page = createTemporaryObject(pageComponent, root)
            verify(page)
            waitForRendering(page)
            var pane = findChild(page, "itemPane")
            keyClick(Qt.Key_F, Qt.ControlModifier)
            keyClick("c")
            keyClick("a")
            keyClick("f")
            compare(findChild(page, "itemList").count, 1)
            compare(findChild(page, "otherMatchRows").count, 1)
            pane.focusOtherMatch(0)
            verify(findChild(page, "otherMatchRows").itemAt(0).activeFocus)
            keyClick(data.key)
            tryVerify(function() { return testBox.storedCurrent() === 1 }, 3000, "went to the other queue")
            compare(testBox.storedQueues()[0][1], [["bread", false], ["cafe au lait", false]], "no item changed")
            compare(page.state.dialog, MyHomePageState.NoDialog)
        }

        // While a popup is open, every command's keys do nothing: not even a
        // row's, whose list is given the keyboard focus behind the popup.
        // Ctrl+Q is the exception: like the window's close button, it
        // closes over a popup too. A queue row takes Space itself as a
        // click when it has the focus, so there the keys are pressed with
        // the focus where the popup put it.
        function test_noKeyActsWhileAPopupIsOpen_data() {
            return [
                { tag: "item list", list: "itemList", drawer: false, focusBehind: true },
                { tag: "queue list", list: "queueList", drawer: true, focusBehind: false },
            ]
        }

        function test_noKeyActsWhileAPopupIsOpen(data) {
            var page = makePage()
            var commands = findChild(page, "homeCommands")
            var drawer = findChild(page, "drawer")
            if (data.drawer) {
                drawer.open()
                tryCompare(drawer, "opened", true)
            }
            keyClick(Qt.Key_F1)
            var dialog = findChild(page, "shortcutsDialog")
            tryCompare(dialog, "opened", true)
            var list = findChild(page, data.list)
            list.currentIndex = 1
            clipboard.put("kept")
            // Something to undo and something to redo.
            page.state.checkBoxChanged(0)
            page.state.checkBoxChanged(0)
            page.state.undo()
            var stored = testBox.storedQueues()
            verify(page.state.canUndo && page.state.canRedo)
            var all = commands.commandList()
            var pressed = 0
            for (var i = 0; i < all.length; ++i) {
                var command = all[i]
                if (command === commands.quit)
                    continue
                list.forceActiveFocus()
                verify(!commands.free)
                verify(!command._keys.enabled, named(command) + ": its keys are off")
                for (var k = 0; k < command.sequences.length; ++k) {
                    if (!data.focusBehind)
                        dialog.list.forceActiveFocus()
                    var keys = command.sequences[k]
                    keySequence(keys)
                    ++pressed
                    var what = named(command) + " (" + keys + ")"
                    compare(testBox.storedQueues(), stored, what + ": the box is unchanged")
                    compare(testBox.storedCurrent(), 0, what)
                    compare(page.state.dialog, MyHomePageState.NoDialog, what + ": no dialog")
                    verify(dialog.opened, what + ": the guide stays")
                    verify(!findChild(page, "homeMenus").anyOpen, what + ": no menu")
                    compare(drawer.opened, data.drawer, what + ": the drawer stays as it was")
                    verify(!findChild(page, "itemPane").finding, what + ": no find")
                    verify(page.state.canUndo && page.state.canRedo, what + ": nothing undone or redone")
                    compare(list.currentIndex, 1, what + ": the current row stays")
                    compare(clipboard.read(), "kept", what + ": the clipboard is unchanged")
                }
            }
            verify(pressed > 25, "every command's keys were pressed")
        }
    }
}
