import QtQuick

// The other queues of `queues` (a model with the roles queueName and
// isCurrent), to move the to-do of list row `row` to: a submenu of the item
// menu, and a menu of its own. Its entries are made each time it opens, in
// the order of the queues.
ContextMenu {
    id: choiceMenu
    property int row: -1
    property var queues
    signal chosen(int row, int queue)

    name: qsTr("Move to queue")
    title: name
    onAboutToShow: {
        choices.active = false
        choices.active = true
    }
    PressableMenuItem {
        objectName: "noOtherQueue"
        text: qsTr("No other queue")
        enabled: false
        visible: choices.count <= 1
        height: visible ? implicitHeight : 0
    }
    Instantiator {
        id: choices
        active: false
        model: choiceMenu.queues
        delegate: PressableMenuItem {
            required property int index
            required property string queueName
            required property bool isCurrent
            objectName: "moveTo" + index
            text: queueName !== "" ? queueName : qsTr("Queue without a name")
        }
        // The current queue is no choice; the others come in order.
        onObjectAdded: (index, object) => {
            if (object.isCurrent)
                return
            object.triggered.connect(() => choiceMenu.chosen(choiceMenu.row, object.index))
            choiceMenu.addItem(object)
        }
        onObjectRemoved: (index, object) => choiceMenu.removeItem(object)
    }
}
