#pragma once

// Every area's QML module is linked in statically; whatever hosts a QML engine includes this once
// (in one source file) so that the modules register themselves. Lower layers first.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Mendora_UiPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_SessionPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_AlertsPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Mendora_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Mendora_HistoryPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_AnalyticsPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_BridgePlugin)
Q_IMPORT_QML_PLUGIN(Mendora_HelpPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_SetupPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_UpdatePlugin)
Q_IMPORT_QML_PLUGIN(Mendora_CompactPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_BoardPlugin)
Q_IMPORT_QML_PLUGIN(Mendora_ShellPlugin)
