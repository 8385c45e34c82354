import QtQuick
import QtQuick.Controls

// Shown instead of the application when it cannot start.
Window {
    id: window
    width: 400
    height: 170
    visible: true
    title: "Todo"
    color: "white"

    Text {
        objectName: "startupMessage"
        anchors.fill: parent
        anchors.margins: 20
        anchors.bottomMargin: 64
        text: startupMessage
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.family: "BookAntiqua"
        font.pixelSize: 16
        color: "black"
    }

    Button {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: "Close"
        font.capitalization: Font.MixedCase
        onClicked: window.close()
    }
}
