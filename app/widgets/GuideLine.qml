import QtQml

// A line of the keyboard shortcuts guide that is no command: keys that
// move about a list, or that a dialog answers to (see Command's `guide`).
QtObject {
    property string guide
    property string guideKeys
}
