pragma ComponentBehavior: Bound
import QtQuick
import QtCharts
import Mendora.Ui
import Mendora.Analytics
import Mendora.Analytics.Charts

// One chart of the report, drawn with Qt Charts: bars (each in its own colour, optionally in a
// full-height track) or a line with dots over a fading area. Each row has a place of equal width;
// the labels under the places, the tooltip and the pointer's place are drawn here. The pointer, or
// the arrow keys once the chart has the focus, choose the place whose tooltip shows.
FocusScope {
    id: chart
    property var rows: []        // the report's rows: count, label, tooltip
    property var colors: []      // bars: one colour per row
    property real scaleTop: 5
    // A chart whose counts are all 0 still has a scale to draw on.
    readonly property real scaleMax: Math.max(1, scaleTop)
    property bool line: false
    property real barPixels: 18
    property bool track: false
    property int pointed: -1
    property string name
    readonly property int count: rows ? rows.length : 0
    readonly property real slot: count > 0 ? view.plotArea.width / count : 0

    activeFocusOnTab: true
    Accessible.role: Accessible.Chart
    Accessible.name: name
    // The place the pointer or the arrow keys chose, else every place: what the bars and their
    // labels show.
    Accessible.description: pointed >= 0 && pointed < count ? rows[pointed].tooltip.replace("\n", ", ")
                                                            : rows.map(r => r.tooltip.replace("\n", ", ")).join("; ")
    // The keyboard reached the chart: whoever scrolls it shows it whole.
    signal reached()
    onActiveFocusChanged: activeFocus ? reached() : pointed = -1
    Keys.onLeftPressed: pointed = pointed < 0 ? count - 1 : Math.max(0, pointed - 1)
    Keys.onRightPressed: pointed = Math.min(count - 1, pointed + 1)
    Keys.onEscapePressed: (event) => {
        if (pointed < 0) {
            event.accepted = false // the screen's own Escape
            return
        }
        pointed = -1
    }

    // Declared in C++: this Qt's QML tooling cannot resolve the ValueAxis type.
    readonly property AbstractAxis yAxis: ChartSeries.valueAxis(chart)
    function refill() {
        ChartSeries.scaleAxis(yAxis, scaleMax, ChartScale.tickStep(scaleMax))
        const values = rows.map(r => r.count)
        if (line) {
            ChartSeries.fillPoints([upper, lineSeries, dots], values)
            ChartSeries.shadeArea(area, AppTheme.alpha(AppTheme.silver, 0.3))
        } else {
            ChartSeries.fillBars(bars, values, colors, track ? scaleMax : 0, AppTheme.chartTrack)
        }
    }
    onRowsChanged: refill()
    onScaleMaxChanged: refill()
    onColorsChanged: if (!line) ChartSeries.recolorBars(bars, colors)
    Component.onCompleted: refill()
    Connections {
        target: AppTheme
        enabled: chart.line
        function onSilverChanged() { ChartSeries.shadeArea(area, AppTheme.alpha(AppTheme.silver, 0.3)) }
    }


    ChartView {
        id: view
        anchors.fill: parent
        anchors.bottomMargin: 18 // the labels below
        anchors.leftMargin: 24 // and at the left
        enabled: false // the pointer is read below; the report's list keeps the wheel
        antialiasing: true
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        backgroundRoundness: 0
        dropShadowEnabled: false
        legend.visible: false
        margins { top: 4; bottom: 0; left: 0; right: 0 }
        animationOptions: ChartView.NoAnimation

        BarCategoryAxis { // the places: a bar or point stands in the middle of each; labels drawn below
            id: xAxis
            categories: Array.from({ length: Math.max(1, chart.count) }, (_, i) => String(i))
            labelsVisible: false
            gridVisible: false
            lineVisible: false
        }
        StackedBarSeries {
            id: bars
            axisX: xAxis
            axisY: chart.yAxis
            visible: !chart.line
            barWidth: chart.slot > 0 ? Math.min(1, chart.barPixels / chart.slot) : 0.5
        }
        AreaSeries {
            id: area
            axisX: xAxis
            axisY: chart.yAxis
            visible: chart.line
            borderWidth: 0
            borderColor: "transparent"
            upperSeries: LineSeries { id: upper }
        }
        LineSeries {
            id: lineSeries
            axisX: xAxis
            axisY: chart.yAxis
            visible: chart.line
            color: AppTheme.silver
            width: 2
        }
        ScatterSeries {
            id: dots
            axisX: xAxis
            axisY: chart.yAxis
            visible: chart.line
            markerShape: ScatterSeries.MarkerShapeCircle
            markerSize: 6
            color: AppTheme.silver
            borderColor: AppTheme.bg
            borderWidth: 1
        }
    }

    Repeater { // the scale's values at the left
        model: ChartScale.ticks(chart.scaleMax)
        Text {
            textFormat: Text.PlainText
            required property int modelData
            text: modelData
            x: view.x + view.plotArea.x - width - 6
            y: view.y + view.plotArea.y + view.plotArea.height * (1 - modelData / chart.scaleMax) - height / 2
            color: AppTheme.silverDim
            font.pixelSize: 10
            Accessible.ignored: true
        }
    }
    Repeater { // the labels under the places that have one
        model: chart.count
        Text {
            textFormat: Text.PlainText
            required property int index
            readonly property string label: chart.rows[index].label
            visible: label !== ""
            text: label
            x: view.x + view.plotArea.x + (index + 0.5) * chart.slot - width / 2
            y: view.y + view.plotArea.y + view.plotArea.height + 4
            color: AppTheme.silver
            font.pixelSize: 10
            Accessible.ignored: true
        }
    }

    MouseArea {
        anchors.fill: view
        hoverEnabled: true
        function place(x, y) {
            const inside = y >= view.plotArea.y && y <= view.plotArea.y + view.plotArea.height
            chart.pointed = inside ? ChartScale.slotAt(x, view.plotArea.x, view.plotArea.width, chart.count) : -1
        }
        onEntered: place(mouseX, mouseY)
        onPositionChanged: (mouse) => place(mouse.x, mouse.y)
        onPressed: (mouse) => { chart.forceActiveFocus(); place(mouse.x, mouse.y) }
        onExited: if (!chart.activeFocus) chart.pointed = -1
    }

    Rectangle { // the keyboard's focus
        anchors.fill: parent
        anchors.margins: -6
        radius: 8
        color: "transparent"
        border.color: AppTheme.alpha(AppTheme.info, 0.6)
        border.width: 1
        visible: chart.activeFocus
    }

    Rectangle {
        id: tip
        objectName: "chartTooltip"
        readonly property bool shown: chart.pointed >= 0 && chart.pointed < chart.count
        readonly property real value: shown ? chart.rows[chart.pointed].count : 0
        visible: shown
        z: 2
        width: tipText.implicitWidth + 16
        height: tipText.implicitHeight + 10
        radius: 6
        color: AppTheme.surface
        Accessible.role: Accessible.ToolTip
        Accessible.name: tipText.text
        x: Math.max(0, Math.min(chart.width - width,
                                view.x + view.plotArea.x + (chart.pointed + 0.5) * chart.slot - width / 2))
        y: Math.max(0, view.y + view.plotArea.y + view.plotArea.height * (1 - Math.min(1, value / chart.scaleMax)) - height - 6)
        Text {
            id: tipText
            objectName: "chartTooltipText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: tip.shown ? chart.rows[chart.pointed].tooltip : ""
            color: AppTheme.silver
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
