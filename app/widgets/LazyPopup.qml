import QtQuick
import QtQuick.Templates as T

// A popup made the first time it is asked for (get()), so that the first
// frame waits only for what it shows: from `component`, or else from the
// file at `url` (resolved: Qt.resolvedUrl), which is then compiled only at
// that moment, in `host`, with the initial `properties` and the `handlers`
// of its signals. `popup` is null until then.
QtObject {
    id: lazy
    property Component component: null
    property url url
    property Item host
    property var properties: ({})
    property var handlers: ({})
    // A Popup or a Menu, of whichever style (`popup as Menu`).
    property T.Popup popup: null
    // Whether it is made and on screen.
    readonly property bool shown: popup !== null && popup.visible

    function get() {
        if (popup !== null)
            return popup
        var component = lazy.component !== null ? lazy.component : Qt.createComponent(url)
        var initial = Object.assign({parent: host}, properties)
        var made = component.createObject(host, initial)
        for (var signal in handlers)
            made[signal].connect(handlers[signal])
        popup = made
        return made
    }

    // The popup may outlive its owner while the page goes away (it closes
    // then): its handlers, which call into the owner, are let go first.
    Component.onDestruction: {
        if (popup === null)
            return
        for (var signal in handlers)
            popup[signal].disconnect(handlers[signal])
    }
}
