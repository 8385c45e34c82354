import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Todo

// The application shell: one window showing the home screen. The window's
// title names the current queue.
ApplicationWindow {
    id: window
    width: 420
    height: 760
    // Room for the title, the menu button and a row.
    minimumWidth: 300
    minimumHeight: 360
    visible: true
    title: home.state.selectedQueue === -1 || home.state.currentQueueName === ""
           ? qsTr("Todo") : qsTr("Todo — %1").arg(home.state.currentQueueName)
    font.family: "BookAntiqua"
    // Light or dark as the system asks, also when it changes while the
    // program runs; the controls, menus and dialogs follow the window.
    Material.theme: Colors.dark ? Material.Dark : Material.Light

    // Shown once on the screen when it comes up (what start-up did with a
    // damaged file).
    property string startupNotice: ""

    // Closing waits for the writes under way and asks while a change is
    // not stored.
    onClosing: (close) => {
        if (!home.mayClose())
            close.accepted = false
    }

    HomePage {
        id: home
        anchors.fill: parent
        onCloseApproved: window.close()
        Component.onCompleted: {
            if (window.startupNotice !== "")
                state.showNotice(window.startupNotice)
        }
    }
}
