import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The application shell: one window showing the home screen.
ApplicationWindow {
    id: window
    width: 420
    height: 760
    visible: true
    title: ""
    font.family: "BookAntiqua"

    HomePage {
        anchors.fill: parent
    }
}
