import Todo

// The dialog to change the name of a queue or the text of an item; it opens
// filled with the current text.
TextInputDialog {
    objectName: "editBox"
}
