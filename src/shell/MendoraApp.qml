import QtQuick
import Mendora.Ui
import Mendora.Shell

// The application root: every screen lives in one stack inside the caption-bar scaffold.
// Navigation along the sign-in path replaces screens; later screens are pushed above the dashboard.
TitleBarScaffold {
    id: app
    property alias stack: stack

    ScreenStack {
        id: stack
        objectName: "screenStack"
        anchors.fill: parent
        focus: true
        routes: Routes.urls
        initialRoute: "serverAddress"
    }
}
