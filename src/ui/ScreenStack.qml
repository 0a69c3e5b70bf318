import QtQuick
import Mendora.Ui

// The screens of the window, bottom to top; only the top one is shown. The sign-in path replaces
// screens, later screens are pushed above the dashboard and popped back. Screens are named by route
// (`routes` maps each name to its file; the shell declares them all in one place). A screen that
// declares `property ScreenStack screenStack` is given this stack to navigate with. A screen that
// gives way is destroyed, and what it held is given back (ScreenMemory).
FocusScope {
    id: stack
    property var routes: ({})
    property string initialRoute
    property var initialProperties: ({})
    property var screens: []
    readonly property Item currentItem: screens.length > 0 ? screens[screens.length - 1] : null
    readonly property int depth: screens.length

    function _create(target, properties) {
        // A Component, or a route name.
        let component = target
        if (!target || typeof target.createObject !== "function") {
            const url = stack.routes[String(target)]
            if (!url) {
                console.warn("ScreenStack: no route named", target)
                return null
            }
            component = Qt.createComponent(url)
        }
        if (component.status !== Component.Ready) {
            console.warn("ScreenStack:", component.errorString())
            return null
        }
        const screen = component.createObject(stack, Object.assign({ visible: false }, properties || {}))
        if (!screen)
            return null
        screen.anchors.fill = stack
        if ("screenStack" in screen)
            screen.screenStack = stack
        return screen
    }
    function _show(list) {
        for (let i = 0; i < list.length; ++i)
            list[i].visible = i === list.length - 1
        screens = list
        // The shown screen takes the keyboard, so its first field is ready for typing.
        if (currentItem)
            currentItem.forceActiveFocus()
    }
    function push(target, properties) {
        const screen = _create(target, properties)
        if (screen)
            _show(screens.concat([screen]))
        return screen
    }
    // The top screen gives way to a new one.
    function replace(target, properties) {
        const screen = _create(target, properties)
        if (!screen)
            return null
        const old = screens.length > 0 ? screens[screens.length - 1] : null
        _show(screens.slice(0, Math.max(0, screens.length - 1)).concat([screen]))
        if (old) {
            old.destroy()
            ScreenMemory.screenClosed()
        }
        return screen
    }
    // Every screen gives way to a new one.
    function replaceAll(target, properties) {
        const screen = _create(target, properties)
        if (!screen)
            return null
        const old = screens
        _show([screen])
        for (const s of old)
            s.destroy()
        if (old.length > 0)
            ScreenMemory.screenClosed()
        return screen
    }
    function pop() {
        if (screens.length < 2)
            return
        const old = screens[screens.length - 1]
        _show(screens.slice(0, screens.length - 1))
        old.destroy()
        ScreenMemory.screenClosed()
    }

    Component.onCompleted: if (initialRoute) push(initialRoute, initialProperties)
}
