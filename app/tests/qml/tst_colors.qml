import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Todo

// The light and the dark scheme: the window follows the scheme while it
// runs, and every text keeps a contrast of at least 4.5:1 (the accessibility
// guidelines' AA level) against each surface it is drawn on.
Item {
    id: root
    width: 420
    height: 760

    Component {
        id: appComponent
        MyApp {}
    }

    // Where the style's own colours of a scheme are read.
    Item {
        id: styled
        Material.theme: Colors.dark ? Material.Dark : Material.Light
    }

    TestCase {
        name: "Colors"
        when: windowShown

        function cleanup() {
            ColorScheme.force("")
        }

        function luminance(colour) {
            const c = Qt.color(colour)
            const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        }

        function contrast(a, b) {
            const la = luminance(a)
            const lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }

        function test_windowFollowsTheScheme() {
            ColorScheme.force("light")
            const app = createTemporaryObject(appComponent, root)
            verify(app)
            compare(app.Material.theme, Material.Light)
            const page = findChild(app, "homePage")
            verify(page)
            compare(String(page.background.color), String(Qt.color("#FAFAFA")))

            // A change of the scheme while the window is open.
            ColorScheme.force("dark")
            compare(app.Material.theme, Material.Dark)
            compare(String(page.background.color), String(Colors.page))
            verify(luminance(page.background.color) < 0.05, "the page is dark")
            ColorScheme.force("light")
            compare(app.Material.theme, Material.Light)
        }

        function test_textContrast_data() {
            const rows = []
            for (const scheme of ["light", "dark"]) {
                // [what, text, surface], read in that scheme.
                const pairs = () => [
                    ["text on the page", Colors.text, Colors.page],
                    ["text on a dialog", Colors.text, Colors.surface],
                    ["second text on a dialog", Colors.secondaryText, Colors.surface],
                    ["hint on the page", Colors.hintText, Colors.page],
                    ["hint on the find bar", Colors.hintText, Colors.findBar],
                    ["placeholder in a field", Colors.placeholderText, Colors.surface],
                    ["shortcut row, even", Colors.text, Colors.surfaceAlternate],
                    ["shortcut row, current", Colors.text, Colors.selectedEntry],
                    ["Cancel", Colors.text, Colors.quietButton],
                    ["Cancel, pressed", Colors.text, Colors.quietButtonDown],
                    ["the next to-do", Colors.rowText, Colors.nextRow],
                    ["a waiting to-do", Colors.rowText, Colors.waitingRow],
                    ["a done to-do", Colors.doneRowText, Colors.doneRow],
                    ["Delete", "white", Colors.deleteButton],
                    ["Not saved", "white", Colors.notSavedBar],
                    ["a notice", "white", Colors.notice],
                    ["a notice's action", Colors.noticeAction, Colors.notice],
                    ["a queue", "white", Colors.drawer],
                    ["the current queue", "white", Colors.currentQueueBand],
                    ["the title", "white", styled.Material.primaryColor],
                    ["a menu entry", styled.Material.foreground, styled.Material.dialogColor],
                ]
                ColorScheme.force(scheme)
                for (const [what, text, surface] of pairs())
                    rows.push({tag: scheme + ": " + what, text: String(text), surface: String(surface)})
                if (scheme === "dark") {
                    // The light scheme keeps the style's white on its accent.
                    const accent = styled.Material.accentColor
                    rows.push({tag: "dark: an accent button", text: String(Colors.onAccent(accent)),
                               surface: String(accent)})
                }
            }
            ColorScheme.force("")
            return rows
        }

        function test_textContrast(data) {
            const ratio = contrast(data.text, data.surface)
            verify(ratio >= 4.5, data.text + " on " + data.surface + ": " + ratio.toFixed(2) + ":1")
        }
    }
}
