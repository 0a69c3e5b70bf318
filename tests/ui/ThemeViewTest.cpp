/*
 * Works the theme chip and its picker sheet in a real window by tap, key and long press. One
 * gallery window, loaded in initTestCase, serves all tests, and the theme service is shared too,
 * so each test sets the palettes it needs itself. A tap or the space key moves to the next
 * palette, while holding the chip opens the sheet with one tile per palette. Results are read from
 * the service, the colours on screen and the stored md_theme. Both tests that open the sheet wait
 * until its tiles are gone, so the next one starts with it closed.
 */
#include "TestEnv.h"
#include "ViewHarness.h"
#include "core/Preferences.h"
#include "ui/ThemeService.h"

#include <QQuickItem>

namespace {
// The theme chip on a test page, beside the themed switch, slider and title bar.
const QByteArray kGallery = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Mendora.Ui
ApplicationWindow {
    font.family: "Roboto"
    Material.theme: ThemeService.material.dark ? Material.Dark : Material.Light
    Material.accent: AppTheme.silver
    Material.foreground: ThemeService.material.onSurface
    color: AppTheme.bg
    header: MdTitleBar { title: "Theme gallery" }
    Column {
        anchors.centerIn: parent
        spacing: 24
        ThemeToggleButton { objectName: "chip"; anchors.horizontalCenter: parent.horizontalCenter }
        Row {
            spacing: 16
            MdSwitch { checked: true }
            MdSwitch { checked: false }
        }
        MdSlider { width: 300; value: 0.6 }
    }
}
)";

// Reads the property by name, as the items' types are defined in QML. An item without a color
// gives an invalid QColor.
QColor colorOf(QQuickItem *item) {
    return item->property("color").value<QColor>();
}
} // namespace

class ThemeViewTest : public QObject {
    Q_OBJECT
    ViewHarness harness;
    QQuickWindow *window = nullptr;
    ThemeService &themes = ThemeService::instance();

    QQuickItem *chip() { return ViewHarness::find(window, QStringLiteral("chip")); }
    // Searched among the chip's child objects and returned as a QObject, not through the search
    // for visual items used for the chip.
    QObject *picker() { return chip()->findChild<QObject *>(QStringLiteral("themePicker")); }
    // The position reaches 1.0 once the sheet has slid in fully. Until then its tiles are moving,
    // and a click aimed at one could land beside it.
    void waitUntilPickerIsUp() { QTRY_COMPARE(picker()->property("position").toReal(), 1.0); }

    /// The picker's tiles, by palette label.
    QHash<QString, QQuickItem *> tiles() {
        // Built anew at each call, so its size tells whether the sheet is open: 4 tiles, or 0 when
        // it is closed. An item counts as a tile if it has both modelData and current. Labels are
        // the keys, so two palettes with the same label would count as one.
        QHash<QString, QQuickItem *> out;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->property("modelData").isValid() && i->property("current").isValid())
                out.insert(i->property("modelData").toMap().value(QStringLiteral("label")).toString(), i);
        return out;
    }

  private Q_SLOTS:
    void initTestCase() {
        clearPreferences();
        // Loaded from empty preferences before the window is made, so the gallery starts in the
        // default palette, dark_modern.
        themes.load();
        window = harness.loadWindow(kGallery, QSize(700, 500));
        QVERIFY(window);
    }
    void cleanupTestCase() { delete window; }

    void everyPaletteShowsOnTheGallery() {
        for (const AppPalette &p : AppPalette::all()) {
            themes.setThemeById(p.id);
            // Waits, because the new colour need not be on screen as soon as the palette is set.
            // The chip is compared once the window has changed.
            QTRY_COMPARE(window->color(), p.bg);
            QCOMPARE(chip()->property("color").value<QColor>(), p.card);
            ViewHarness::saveScreenshot(window, QStringLiteral("theme_gallery_%1").arg(p.id));
        }
        themes.setThemeById(QStringLiteral("dark_modern"));
    }

    void tapsCycleAndFourComeBack() {
        // The last palette in the cycle, so the first tap has to wrap round to dark_modern.
        themes.setThemeById(QStringLiteral("solarized_light"));
        ViewHarness::click(chip());
        QCOMPARE(themes.themeId(), QStringLiteral("dark_modern"));
        // Made after that first tap, so it counts just the four taps of the full round.
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        for (int i = 0; i < 4; ++i)
            ViewHarness::click(chip());
        QCOMPARE(changes.count(), 4);
        QCOMPARE(themes.themeId(), QStringLiteral("dark_modern"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("md_theme")),
                 QStringLiteral("dark_modern"));
    }

    void keyboardCyclesToo() {
        themes.setThemeById(QStringLiteral("dark_modern"));
        // The key goes to the item with the focus. keyClick sends both press and release, which
        // makes one full press of the button.
        chip()->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(themes.themeId(), QStringLiteral("solarized_dark"));
        themes.setThemeById(QStringLiteral("dark_modern"));
    }

    void longPressOpensThePickerWithPreviewTiles() {
        themes.setThemeById(QStringLiteral("dark_modern"));
        // The chip's centre in scene coordinates, which are the window's own, since the mouse
        // events below are sent to the window and not to the item.
        const QPoint centre =
            chip()->mapToScene(QPointF(chip()->width() / 2, chip()->height() / 2)).toPoint();
        // Press and release are sent apart, so that the sheet can be seen to open during the hold.
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(tiles().size(), 4); // the sheet opened while the button is still down
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        QCOMPARE(themes.themeId(), QStringLiteral("dark_modern")); // a long press is not a tap

        // Taken once while the sheet is open; the pointers are not used after the click that
        // closes it.
        auto t = tiles();
        QQuickItem *light = t.value(QStringLiteral("Light Modern"));
        QQuickItem *current = t.value(QStringLiteral("Dark Modern"));
        QVERIFY(light && current);
        QTRY_COMPARE(colorOf(light),
                     QColor::fromRgba(0xFFF5F5F5)); // its own bg while a dark palette is current
        QVERIFY(current->property("current").toBool());
        // The border is a grouped property, so it is reached as an object of its own. A width of 2
        // marks the current tile.
        QCOMPARE(current->property("border").value<QObject *>()->property("width").toInt(), 2);
        // The current tile has a tint of 15% in place of a solid background: 0.15 * 255 is 38.25,
        // rounded to 38.
        QTRY_COMPARE(colorOf(current).alpha(), qRound(0.15 * 255));
        waitUntilPickerIsUp();
        ViewHarness::saveScreenshot(window, QStringLiteral("theme_picker_dark_modern"));

        // Choosing the current palette closes the sheet, notifies nobody, writes nothing.
        Preferences::instance().remove(QStringLiteral("md_theme"));
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        ViewHarness::click(current);
        QTRY_COMPARE(tiles().size(), 0);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!Preferences::instance().contains(QStringLiteral("md_theme")));
    }

    void pickingAnotherTileAppliesIt() {
        themes.setThemeById(QStringLiteral("light_modern"));
        QVERIFY(ViewHarness::longPress(chip(), [this] { return tiles().size() == 4; })); // hold to pick
        QQuickItem *dark = tiles().value(QStringLiteral("Solarized Dark"));
        // The tile shows its own palette's bg, 002B36, and not that of the current light palette.
        // The wait gives the colour time to settle.
        QTRY_COMPARE(colorOf(dark), QColor::fromRgba(0xFF002B36)); // a dark tile on a light palette
        waitUntilPickerIsUp();
        ViewHarness::saveScreenshot(window, QStringLiteral("theme_picker_light_modern"));
        ViewHarness::click(dark);
        // Checked without waiting: the palette must apply with the click itself. The sheet closes
        // a little later, so its tiles are waited for.
        QCOMPARE(themes.themeId(), QStringLiteral("solarized_dark"));
        QTRY_COMPARE(tiles().size(), 0);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("md_theme")),
                 QStringLiteral("solarized_dark"));
    }
};

MENDORA_TEST_MAIN(ThemeViewTest)
#include "ThemeViewTest.moc"
