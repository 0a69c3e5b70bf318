pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Analytics

// Analytics & Insights: the server's report of the practice's paging — cards, insights,
// bottlenecks and four charts — reloaded every two minutes while shown, and exported from here.
FocusScope {
    id: screen
    objectName: "analyticsScreen"
    property string serverUrl
    property ScreenStack screenStack
    readonly property var report: controller.report
    readonly property bool showsReport: !controller.loading && controller.error === "" && controller.hasData

    function role(name) { return AppTheme[name] }
    function reload() { if (!controller.loading) controller.refresh() }
    // Scrolls the report so that an item the keyboard reached is shown whole.
    function reveal(item) {
        const top = item.mapToItem(reportColumn, 0, 0).y + reportColumn.y
        const maxY = Math.max(0, reportList.contentHeight - reportList.height)
        if (top - 24 < reportList.contentY)
            reportList.contentY = Math.max(0, top - 48)
        else if (top + item.height + 24 > reportList.contentY + reportList.height)
            reportList.contentY = Math.min(maxY, top + item.height + 24 - reportList.height)
    }

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    AnalyticsController {
        id: controller
        objectName: "analyticsController"
        serverUrl: screen.serverUrl
    }
    ReportExporter {
        id: exporter
        objectName: "reportExporter"
        analytics: controller
        onFailed: (text) => notice.show(text, AppTheme.danger, 4000)
        onSaved: (path) => notice.show("Saved " + path, AppTheme.success, 3000)
    }
    Component.onCompleted: {
        controller.open()
        screen.forceActiveFocus()
    }
    Component.onDestruction: {
        controller.close()
        exporter.close()
    }
    Keys.onEscapePressed: screen.screenStack.pop()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F5 || event.matches(StandardKey.Refresh)) {
            screen.reload()
            event.accepted = true
        }
    }

    BackTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Analytics & Insights"
        titleBold: true
        onBack: screen.screenStack.pop()
        actions: [
            BarButton {
                objectName: "analyticsExportButton"
                visible: !controller.loading && controller.hasData
                tip: "Export Report"
                iconName: "file_download"
                iconColor: AppTheme.silver
                onClicked: exportSheet.open()
            },
            BarButton {
                objectName: "analyticsRefreshButton"
                visible: !controller.loading
                tip: "Refresh"
                iconName: "refresh"
                iconColor: AppTheme.silver
                onClicked: screen.reload()
            }
        ]
    }

    Item {
        id: body
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Column { // loading
            objectName: "analyticsLoading"
            visible: controller.loading
            anchors.centerIn: parent
            spacing: 14
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
                width: 36; height: 36
                lineWidth: 3.5
                color: AppTheme.silver
            }
            Text {
                text: "Loading analytics…"
                color: AppTheme.silverDim
                font.pixelSize: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Column { // error
            objectName: "analyticsError"
            visible: !controller.loading && controller.error !== ""
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            spacing: 14
            MdIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "wifi_off"
                size: 48
                color: AppTheme.danger
            }
            Text {
                objectName: "analyticsErrorText"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: controller.error
                color: AppTheme.danger
                font.pixelSize: 14
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            MdButton {
                objectName: "analyticsRetryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Retry"
                iconName: "refresh"
                outlined: true
                onClicked: screen.reload()
            }
        }

        Flickable {
            id: reportList
            objectName: "analyticsReport"
            visible: screen.showsReport
            anchors.fill: parent
            contentWidth: width
            contentHeight: reportColumn.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.Pane
            Accessible.name: "Analytics report"

            Column {
                id: reportColumn
                x: 16
                y: 16
                width: reportList.width - 32
                spacing: 12

                Flow { // the summary cards, wrapping on a narrow window
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: screen.report.cards
                        SummaryCard {}
                    }
                }

                InsightBanner {
                    visible: (screen.report.insights ?? []).length > 0
                    width: parent.width
                    insights: screen.report.insights ?? []
                }
                Text { // a section the server sent in a shape that cannot be drawn
                    visible: screen.report.insights === undefined
                    text: "Insights not available"
                    color: AppTheme.silverDim
                    font.pixelSize: 12
                }

                Repeater {
                    model: screen.report.bottlenecks ?? []
                    BottleneckBox { width: reportColumn.width }
                }
                Text {
                    visible: screen.report.bottlenecks === undefined
                    text: "Bottlenecks not available"
                    color: AppTheme.silverDim
                    font.pixelSize: 12
                }

                SectionTitle { text: "Pages by Room — Last 30 Days" }
                ChartBox {
                    objectName: "roomChartBox"
                    width: parent.width
                    available: screen.report.rooms !== undefined
                    empty: available && screen.report.rooms.length === 0
                    emptyText: "No page data yet — send some alerts to see charts here."
                    contentHeight: screen.report.roomChartHeight ?? 180
                    ReportChart {
                        id: roomChart
                        objectName: "roomChart"
                        onReached: screen.reveal(roomChart)
                        anchors.fill: parent
                        name: "Pages by room"
                        rows: screen.report.rooms ?? []
                        scaleTop: screen.report.roomScaleTop ?? 5
                        track: true
                        barPixels: 18
                        colors: rows.map((r, i) => AppTheme.alpha(r.color ?? AppTheme.info,
                                                                 i === controller.touchedIndex ? 1 : 0.75))
                        onPointedChanged: controller.touchedIndex = pointed
                    }
                }

                SectionTitle { text: "Busiest Hours of Day" }
                ChartBox {
                    objectName: "hourChartBox"
                    width: parent.width
                    available: screen.report.hours !== undefined
                    empty: available && screen.report.hours.length === 0
                    emptyText: "No hourly data yet."
                    ReportChart {
                        id: hourChart
                        objectName: "hourChart"
                        onReached: screen.reveal(hourChart)
                        anchors.fill: parent
                        name: "Pages by hour of day"
                        rows: screen.report.hours ?? []
                        scaleTop: screen.report.hourScaleTop ?? 5
                        barPixels: 8
                        colors: rows.map(r => AppTheme.alpha(AppTheme.blend(AppTheme.hourCool,
                                                                            AppTheme.danger, r.heat), 0.85))
                    }
                }

                SectionTitle { text: "Daily Trend — Last 14 Days" }
                ChartBox {
                    objectName: "trendChartBox"
                    width: parent.width
                    available: screen.report.trend !== undefined
                    empty: available && screen.report.trend.length === 0
                    emptyText: "No trend data yet. Send alerts over multiple days to see the trend."
                    ReportChart {
                        id: trendChart
                        objectName: "trendChart"
                        onReached: screen.reveal(trendChart)
                        anchors.fill: parent
                        name: "Daily trend"
                        rows: screen.report.trend ?? []
                        scaleTop: screen.report.trendScaleTop ?? 5
                        line: true
                    }
                }

                SectionTitle { text: "Alert Type Breakdown" }
                ChartBox {
                    objectName: "typeBox"
                    width: parent.width
                    available: screen.report.types !== undefined
                    empty: available && screen.report.types.length === 0
                    emptyText: "No alert type data yet."
                    contentHeight: typeColumn.implicitHeight + 24
                    Column {
                        id: typeColumn
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: screen.report.types ?? []
                            TypeRow { width: typeColumn.width }
                        }
                    }
                }

                SectionTitle {
                    visible: (screen.report.responses ?? []).length > 0
                    text: "Avg Response Time by Room"
                }
                ChartBox {
                    objectName: "responseBox"
                    visible: !available || screen.report.responses.length > 0
                    width: parent.width
                    available: screen.report.responses !== undefined
                    contentHeight: responseColumn.implicitHeight + 24
                    Column {
                        id: responseColumn
                        width: parent.width
                        spacing: 10
                        Repeater {
                            model: screen.report.responses ?? []
                            ResponseRow { width: responseColumn.width }
                        }
                    }
                }

                SectionTitle {
                    visible: (screen.report.onMyWay ?? []).length > 0
                    text: "Median Time to \"On my way\" by Room"
                }
                ChartBox { // from a server that answers "On my way" only
                    objectName: "onMyWayBox"
                    visible: (screen.report.onMyWay ?? []).length > 0
                    width: parent.width
                    available: true
                    contentHeight: onMyWayColumn.implicitHeight + 24
                    Column {
                        id: onMyWayColumn
                        width: parent.width
                        spacing: 10
                        Repeater {
                            model: screen.report.onMyWay ?? []
                            ResponseRow { width: onMyWayColumn.width; timeName: "onMyWayTime" }
                        }
                    }
                }
            }
        }
    }

    component SectionTitle: Text {
        textFormat: Text.PlainText
        topPadding: 8
        color: AppTheme.silver
        font.pixelSize: 15
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component SummaryCard: Rectangle {
        id: card
        required property var modelData
        readonly property color accent: screen.role(modelData.accent)
        objectName: "summaryCard"
        width: 130
        height: cardColumn.implicitHeight + 24
        radius: 12
        color: AppTheme.card
        border.color: AppTheme.alpha(accent, 0.4)
        border.width: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.label + ": " + modelData.value + ", " + modelData.sub
        Column {
            id: cardColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4
            MdIcon { name: card.modelData.icon; size: 20; color: card.accent }
            Text {
                objectName: "summaryValue"
                textFormat: Text.PlainText
                text: card.modelData.value
                color: card.accent
                font.pixelSize: 24
                font.bold: true
            }
            Text { textFormat: Text.PlainText; text: card.modelData.label; color: AppTheme.silver; font.pixelSize: 13 }
            Text {
                objectName: "summarySub"
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: card.modelData.sub
                color: AppTheme.silverDim
                font.pixelSize: 11
            }
        }
    }

    component InsightBanner: Rectangle {
        id: banner
        property var insights: []
        objectName: "insightBanner"
        height: bannerColumn.implicitHeight + 28
        radius: 12
        border.color: AppTheme.alpha(AppTheme.info, 0.5)
        border.width: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: AppTheme.insightTop }
            GradientStop { position: 1; color: AppTheme.insightBottom }
        }
        Accessible.role: Accessible.Grouping
        Accessible.name: "AI Insights"
        Column {
            id: bannerColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 8
            Row {
                spacing: 8
                MdIcon { name: "auto_awesome"; size: 18; color: AppTheme.insightAccent }
                Text { text: "AI Insights"; color: AppTheme.insightAccent; font.pixelSize: 14; font.bold: true }
            }
            Repeater {
                model: banner.insights
                Row {
                    id: insight
                    required property string modelData
                    spacing: 8
                    width: bannerColumn.width
                    Rectangle {
                        y: 6
                        width: 6; height: 6; radius: 3
                        color: AppTheme.insightAccent
                    }
                    Text {
                        objectName: "insightText"
                        textFormat: Text.PlainText
                        width: parent.width - 14
                        wrapMode: Text.Wrap
                        text: insight.modelData
                        color: AppTheme.insightText
                        font.pixelSize: 13
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }

    component BottleneckBox: Rectangle {
        id: warningBox
        required property string modelData
        objectName: "bottleneck"
        height: Math.max(44, warningText.implicitHeight + 20)
        radius: 10
        color: AppTheme.alpha(AppTheme.warning, 0.12)
        border.color: AppTheme.alpha(AppTheme.warning, 0.5)
        border.width: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: modelData + ". Staffing needed"
        MdIcon {
            id: warningIcon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "warning"
            size: 20
            color: AppTheme.warning
        }
        Text {
            id: warningText
            objectName: "bottleneckText"
            textFormat: Text.PlainText
            anchors.left: warningIcon.right
            anchors.leftMargin: 10
            anchors.right: staffing.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: warningBox.modelData
            color: AppTheme.warning
            font.pixelSize: 13
        }
        Text {
            id: staffing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Staffing needed"
            color: AppTheme.warning
            font.pixelSize: 11
            font.italic: true
        }
    }

    component TypeRow: Column {
        id: typeRow
        required property var modelData
        objectName: "typeRow"
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.label + ": " + modelData.detail
        Item {
            width: parent.width
            height: typeLabel.implicitHeight
            Text {
                id: typeLabel
                textFormat: Text.PlainText
                width: parent.width - typeDetail.implicitWidth - 12
                elide: Text.ElideRight
                text: typeRow.modelData.label
                color: AppTheme.silver
                font.pixelSize: 13
            }
            Text {
                id: typeDetail
                objectName: "typeDetail"
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: typeRow.modelData.detail
                color: AppTheme.silverDim
                font.pixelSize: 13
            }
        }
        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: AppTheme.shareTrack
            Rectangle {
                width: parent.width * typeRow.modelData.fraction
                height: parent.height
                radius: 3
                color: typeRow.modelData.color ?? AppTheme.silver
            }
        }
    }

    component ResponseRow: Row {
        id: responseRow
        required property var modelData
        property string timeName: "responseTime"
        readonly property color level: screen.role(modelData.level)
        objectName: "responseRow"
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.name + ": " + modelData.time + " " + modelData.acked
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 8; radius: 4
            color: responseRow.level
        }
        Text {
            textFormat: Text.PlainText
            width: responseRow.width - 18 - responseTime.implicitWidth - acked.implicitWidth - 20
            elide: Text.ElideRight
            text: responseRow.modelData.name
            color: AppTheme.silver
            font.pixelSize: 13
        }
        Text {
            id: responseTime
            objectName: responseRow.timeName
            textFormat: Text.PlainText
            text: responseRow.modelData.time
            color: responseRow.level
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            id: acked
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: responseRow.modelData.acked
            color: AppTheme.silverDim
            font.pixelSize: 11
        }
    }

    ExportSheet {
        id: exportSheet
        onPdfChosen: exporter.exportPdf()
        onCsvChosen: exporter.exportCsv()
        onSaveCopyChosen: exporter.saveCopy()
    }

    SnackBar { id: notice; objectName: "exportNotice" }
}
