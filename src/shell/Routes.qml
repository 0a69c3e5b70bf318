pragma Singleton
import QtQml

// Every screen the window's stack can show, by route name: the one place screens are named.
QtObject {
    readonly property var urls: ({
        "serverAddress": "qrc:/qt/qml/Mendora/Session/ServerConfigScreen.qml",
        "signIn": "qrc:/qt/qml/Mendora/Session/SignInScreen.qml",
        "dashboard": "qrc:/qt/qml/Mendora/Board/DashboardScreen.qml",
        "profile": "qrc:/qt/qml/Mendora/Profile/DisplayNameScreen.qml",
        "pageHistory": "qrc:/qt/qml/Mendora/History/HistoryScreen.qml",
        "analytics": "qrc:/qt/qml/Mendora/Analytics/AnalyticsScreen.qml",
        "chat": "qrc:/qt/qml/Mendora/Chat/ChatScreen.qml",
        "openDental": "qrc:/qt/qml/Mendora/Bridge/OpenDentalScreen.qml",
        "help": "qrc:/qt/qml/Mendora/Help/HelpScreen.qml",
        "soundSettings": "qrc:/qt/qml/Mendora/Settings/SoundSettingsPage.qml",
        "practiceSetup": "qrc:/qt/qml/Mendora/Setup/PracticeSetupScreen.qml"
    })
}
