import Todo

// The dialog to type the text of a new queue or item.
TextInputDialog {
    objectName: "dialogBox"
}
