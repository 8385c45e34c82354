import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The notices over the home screen: a write that did not reach the disk
// (or why a key could not act), and what the last delete removed, with a
// way to take it back.
Item {
    id: notices

    required property MyHomePageState home
    // Where the undo notice is made, over everything of the page.
    required property Item host
    readonly property Item undoBar: _undoPopup.popup ? _undoPopup.popup.contentItem : null

    // Undo was pressed: the keys go back to the page.
    signal undone()

    // A write that did not reach the disk, or why a key could not act:
    // shown without stopping the user, and made only while there is one.
    Loader {
        active: notices.home.notice !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.bottomMargin: notices.undoBar && notices.undoBar.visible ? 88 + notices.undoBar.height : 80

        sourceComponent: Rectangle {
            id: noticeBox
            // The Loader makes it in this file's context, where the notices
            // are in reach; qmllint 6.4 does not follow ids into a component.
            readonly property HomeNotices owner: notices // qmllint disable unqualified
            objectName: "notice"
            implicitHeight: noticeText.implicitHeight + 24
            radius: 6
            color: "#323232"

            Accessible.role: Accessible.AlertMessage
            Accessible.name: noticeText.text

            Text {
                id: noticeText
                anchors.fill: parent
                anchors.margins: 12
                text: noticeBox.owner.home.notice
                color: "white"
                wrapMode: Text.Wrap
                font.family: "BookAntiqua"
                font.pixelSize: 15
            }

            MouseArea {
                anchors.fill: parent
                onClicked: noticeBox.owner.home.clearNotice()
            }

            Timer {
                running: true
                interval: 8000
                onTriggered: noticeBox.owner.home.clearNotice()
            }
        }
    }

    // What the last delete removed, with a way to take it back, for a few
    // seconds or until the next change. It floats above everything else,
    // the open drawer included, so that its Undo is always within reach;
    // it never takes the keyboard focus by itself. It is made the first
    // time there is something to take back.
    readonly property LazyPopup _undoPopup: LazyPopup {
        host: notices.host
        properties: ({ notices: notices })
        component: Component {
            Popup {
                id: undoPopup
                required property HomeNotices notices
                objectName: "undoPopup"
                visible: undoPopup.notices.home.undoNotice !== ""
                modal: false
                focus: false
                closePolicy: Popup.NoAutoClose
                z: 50
                x: 12
                y: undoPopup.notices.host.height - height - 80
                width: undoPopup.notices.host.width - 24
                padding: 0
                enter: Transition {}
                exit: Transition {}
                background: null
                Component.onCompleted: contentItem.parent.title = Qt.binding(function() { return undoPopup.notices.home.undoNotice })

                // The ids make the content at once instead of at the end of
                // the popup's creation: no difference here, nothing else is
                // made in its place.
                contentItem: Rectangle { // qmllint disable deferred-property-id
                    id: bar
                    objectName: "undoBar"
                    visible: undoPopup.notices.home.undoNotice !== ""
                    implicitHeight: Math.max(undoText.implicitHeight, undoButton.implicitHeight) + 16
                    radius: 6
                    color: "#323232"

                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: undoPopup.notices.home.undoNotice

                    Text {
                        id: undoText
                        objectName: "undoText"
                        anchors.left: parent.left
                        anchors.right: undoButton.left
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 12
                        anchors.rightMargin: 8
                        text: undoPopup.notices.home.undoNotice
                        color: "white"
                        elide: Text.ElideRight
                        font.family: "BookAntiqua"
                        font.pixelSize: 15
                    }

                    Button {
                        id: undoButton
                        objectName: "undoButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.rightMargin: 8
                        flat: true
                        text: qsTr("Undo")
                        Accessible.name: text
                        font.family: "BookAntiqua"
                        font.capitalization: Font.MixedCase
                        font.pixelSize: 15
                        font.bold: true
                        focusPolicy: Qt.TabFocus
                        contentItem: Text {
                            text: undoButton.text
                            font: undoButton.font
                            color: "#FFD54F"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            implicitWidth: 72
                            implicitHeight: 36
                            radius: 4
                            color: undoButton.down ? "#505050" : "transparent"
                            FocusFrame { shown: undoButton.activeFocus; markColor: "#FFD54F" }
                        }
                        onClicked: {
                            undoPopup.notices.home.undo()
                            undoPopup.notices.undone()
                        }
                    }

                    Timer {
                        running: bar.visible
                        interval: 6000
                        onTriggered: undoPopup.notices.home.clearUndoNotice()
                    }
                }
            }
        }
    }

    readonly property Connections _state: Connections {
        target: notices.home
        function onUndoNoticeChanged() {
            if (notices.home.undoNotice !== "")
                notices._undoPopup.get()
        }
    }
}
