pragma Singleton
import QtQuick
import Todo

// Every colour of the screen, for the light and the dark scheme. The
// colours that mark something (the rows' states, the drawer's bands, the
// red of a delete and of "Not saved") are the same in both; each text
// colour keeps a contrast of at least 4.5:1 against the surfaces it is
// drawn on, which the tests check.
QtObject {
    readonly property bool dark: ColorScheme.dark

    // Surfaces.
    readonly property color page: dark ? "#303030" : "#FAFAFA"
    readonly property color surface: dark ? "#424242" : "white"
    readonly property color surfaceAlternate: dark ? "#4A4A4A" : "#F5F5F5"
    readonly property color findBar: dark ? "#383838" : "#EEEEEE"
    readonly property color selectedEntry: dark ? "#1A4971" : "#E3F2FD"
    readonly property color quietButton: dark ? "#616161" : "#F5F5F5"
    readonly property color quietButtonDown: dark ? "#757575" : "#E0E0E0"

    // Text and lines on those surfaces.
    readonly property color text: dark ? "white" : "#212121"
    readonly property color secondaryText: dark ? "#E0E0E0" : "#424242"
    readonly property color hintText: dark ? "#BDBDBD" : "#616161"
    readonly property color placeholderText: dark ? "#BDBDBD" : "#757575"
    readonly property color divider: dark ? "#9E9E9E" : "grey"
    readonly property color border: dark ? "#757575" : "#BDBDBD"
    readonly property color fieldBorder: "#9E9E9E"
    readonly property color focusMark: dark ? "#90CAF9" : "#1565C0"
    readonly property color listMark: dark ? "white" : "#212121"

    // The same in both schemes: they mark something.
    readonly property color doneRow: "#9C27B0"
    readonly property color nextRow: "#4CAF50"
    readonly property color waitingRow: "#42A5F5"
    readonly property color doneRowText: "white"
    readonly property color rowText: "black"
    readonly property color drawer: "#212121"
    readonly property color currentQueueBand: "#424242"
    readonly property color deleteButton: "#B30000"
    readonly property color deleteButtonDown: "#8C0000"
    readonly property color notSavedBar: "#B71C1C"
    readonly property color notice: "#323232"
    readonly property color noticeAction: "#FFD54F"

    // The text and icons of the accent-coloured buttons: white, as the
    // style draws them, on the light scheme's accent; on the dark scheme's
    // lighter accent, whichever of black and white reads better.
    function onAccent(accent) {
        return dark ? textOn(accent) : "white"
    }

    // Black or white, whichever reads better on `background`.
    function textOn(background) {
        return contrast("black", background) >= contrast("white", background) ? "black" : "white"
    }

    // The contrast ratio of two colours, as accessibility guidelines define it.
    function contrast(a, b) {
        const la = luminance(Qt.color(a))
        const lb = luminance(Qt.color(b))
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    function luminance(c) {
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }
}
