#include "ui/ThemeService.h"

#include "TestEnv.h"
#include "core/Preferences.h"
#include "ui/AppThemeObject.h"

class ThemeServiceTest : public QObject {
    Q_OBJECT
    ThemeService &themes = ThemeService::instance();
    Preferences &prefs = Preferences::instance();

    // The id is written before load(), which takes it from the preferences. It must be a known
    // one: with an unknown id dark_modern would become current instead.
    void startFrom(const QString &id) {
        clearPreferences();
        prefs.setString(QStringLiteral("md_theme"), id);
        themes.load();
    }

  private Q_SLOTS:
    void cyclingFollowsListOrderAndWraps() {
        startFrom(QStringLiteral("dark_modern"));
        // The three palettes that follow the starting one, then the starting one again, so the
        // fourth step is the wrap from the end of the list to its head.
        const QStringList expected{QStringLiteral("solarized_dark"), QStringLiteral("light_modern"),
                                   QStringLiteral("solarized_light"), QStringLiteral("dark_modern")};
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        for (const QString &id : expected) {
            themes.cycleTheme();
            QCOMPARE(themes.themeId(), id);
            QCOMPARE(prefs.getString(QStringLiteral("md_theme")), id); // written at every step
        }
        // One signal per step, the wrap included.
        QCOMPARE(changes.count(), 4);
    }

    void choosingTheCurrentPaletteChangesNothing() {
        startFrom(QStringLiteral("light_modern"));
        prefs.remove(QStringLiteral("md_theme")); // a write would bring it back
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        themes.setThemeById(QStringLiteral("light_modern"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!prefs.contains(QStringLiteral("md_theme")));
    }

    void choosingAnotherPaletteNotifiesAndPersists() {
        startFrom(QStringLiteral("dark_modern"));
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        // Differs from the current palette, so it takes the path that the test above shows to be
        // skipped: one signal, and the new id in the preferences.
        themes.setThemeById(QStringLiteral("solarized_light"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(themes.themeId(), QStringLiteral("solarized_light"));
        QCOMPARE(prefs.getString(QStringLiteral("md_theme")), QStringLiteral("solarized_light"));
    }

    void load_data() {
        // A QVariant, so that an invalid one can mean that nothing is stored, which a QString
        // could not tell from a stored empty text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing stored") << QVariant() << "dark_modern";
        QTest::newRow("default stored") << QVariant("dark_modern") << "dark_modern";
        QTest::newRow("known palette") << QVariant("solarized_dark") << "solarized_dark";
        // An id that matches no palette falls back to the default. The match is case-sensitive, so
        // "Light_Modern" in the next row is unknown too.
        QTest::newRow("unknown id") << QVariant("neon_pink") << "dark_modern";
        QTest::newRow("id in other case") << QVariant("Light_Modern") << "dark_modern";
    }
    void load() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        // No row expects light_modern, so an id that comes out right was set by the load under
        // test and not left from before.
        startFrom(QStringLiteral("light_modern")); // something else is current before the load
        // Removes the id startFrom has just written; otherwise the row with nothing stored would
        // load light_modern.
        clearPreferences();
        if (stored.isValid())
            prefs.setString(QStringLiteral("md_theme"), stored.toString());
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        themes.load();
        QCOMPARE(themes.themeId(), expected);
        QCOMPARE(changes.count(), 1); // observers hear of a load even when nothing changed
        // The stored value is left as it was, even an unknown one.
        QCOMPARE(prefs.string(QStringLiteral("md_theme")).value_or(QString()), stored.toString());
    }

    void loadNotifiesWhenTheDefaultIsAlreadyCurrent() {
        // The rows of load() all change the palette; here it stays the same, and the signal must
        // come all the same. setThemeById differs in this: it is silent when its palette is
        // already current.
        startFrom(QStringLiteral("dark_modern"));
        QSignalSpy changes(&themes, &ThemeService::paletteChanged);
        themes.load();
        QCOMPARE(changes.count(), 1);
    }

    // Whether a notice is announced at once: failures are drawn in red, everything else is not.
    void aRedTintSignalsAFailure_data() {
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<bool>("failure");
        for (const char *id : {"dark_modern", "solarized_dark", "light_modern", "solarized_light"}) {
            const AppPalette *palette = AppPalette::byId(QString::fromLatin1(id));
            QTest::addRow("%s danger", id) << palette->danger << true;
            QTest::addRow("%s warning", id) << palette->warning << false;
            QTest::addRow("%s success", id) << palette->success << false;
        }
        QTest::newRow("error red") << QColor(0xFFC62828u) << true;
        QTest::newRow("snooze orange") << QColor(0xFFEF6C00u) << false;
        QTest::newRow("saved green") << QColor(0xFF2E7D32u) << false;
        QTest::newRow("settings grey") << QColor(0xFF1E1E1Eu) << false;
        QTest::newRow("dark red-grey") << QColor(0xFF3A2020u) << false;
    }
    void aRedTintSignalsAFailure() {
        QFETCH(QColor, tint);
        QFETCH(bool, failure);
        QCOMPARE(ThemeService::signalsFailure(tint), failure);
    }

    void brightnessAndMaterialMapping_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark_modern") << "dark_modern" << true;
        QTest::newRow("solarized_dark") << "solarized_dark" << true;
        QTest::newRow("light_modern") << "light_modern" << false;
        QTest::newRow("solarized_light") << "solarized_light" << false;
    }
    void brightnessAndMaterialMapping() {
        QFETCH(QString, id);
        QFETCH(bool, dark);
        // The result is used without a check, so a row must name an existing palette.
        const AppPalette &p = *AppPalette::byId(id);
        QCOMPARE(p.brightness() == Brightness::Dark, dark);
        const MaterialTheme t = toMaterialTheme(p);
        const QColor black = QColor::fromRgba(0xFF000000), white = QColor::fromRgba(0xFFFFFFFF);
        QCOMPARE(t.dark, dark);
        QCOMPARE(t.primary, p.silver);
        // The text on the primary colour contrasts with it: light_modern's silver is the
        // near-black 1A1A1A, so white goes on it, and dark palettes take black. Text on the
        // secondary colour is black in both cases.
        QCOMPARE(t.onPrimary, dark ? black : white);
        QCOMPARE(t.secondary, p.silverDim);
        QCOMPARE(t.onSecondary, black);
        QCOMPARE(t.onError, dark ? black : white);
        QCOMPARE(t.surface, p.surface);
        QCOMPARE(t.onSurface, dark ? white : black);
        // Two different backgrounds: the scheme's is fixed by brightness, while the scaffold's is
        // the palette's own bg.
        QCOMPARE(t.schemeBackground, dark ? QColor::fromRgba(0xFF121212) : white);
        QCOMPARE(t.scaffoldBackground, p.bg);
        QCOMPARE(t.appBarBackground, p.surface);
        QCOMPARE(t.appBarForeground, p.silver);
        QCOMPARE(t.switchThumbOn, p.silver);
        QCOMPARE(t.switchThumbOff, p.silverDim);
        // Compared in whole percent, because a stored alpha is not exact: 10% in eight bits is
        // 26/255, or 0.102, which rounds back to 10.
        QCOMPARE(qRound(t.switchTrackOn.alphaF() * 100), 40);
        QCOMPARE(qRound(t.switchTrackOff.alphaF() * 100), 10);
        // rgb() leaves the alpha out, so this compares the colour alone; the line above has
        // checked the opacity.
        QCOMPARE(t.switchTrackOn.rgb(), p.silverDim.rgb());
        QCOMPARE(t.sliderTrackHeight, 3);
        QCOMPARE(qRound(t.sliderInactiveTrack.alphaF() * 100), 20);
        QCOMPARE(qRound(t.sliderOverlay.alphaF() * 100), 10);
    }

    // A plain average of the channels would pass the two ends but not the middle: 0x77 is 119, and
    // 119/255 is about 0.47, well over the limit of 0.2.
    void luminanceEndsAndMiddle() {
        QCOMPARE(relativeLuminance(QColor(Qt::black)), 0.0);
        QCOMPARE(relativeLuminance(QColor(Qt::white)), 1.0);
        // Mid grey #777777 is dark by luminance (about 0.18) although its channels sit near half.
        QVERIFY(relativeLuminance(QColor(0x77, 0x77, 0x77)) < 0.2);
    }

    void appThemeAccessorsFollowTheCurrentPalette() {
        startFrom(QStringLiteral("solarized_dark"));
        QCOMPARE(AppTheme::bg(), QColor::fromRgba(0xFF002B36));
        QCOMPARE(AppTheme::info(), QColor::fromRgba(0xFF268BD2));
        // The same accessor is read again after the switch: bg goes from 002B36 to F5F5F5, so a
        // value kept from the first read would fail.
        themes.setThemeById(QStringLiteral("light_modern"));
        QCOMPARE(AppTheme::bg(), QColor::fromRgba(0xFFF5F5F5));
        QCOMPARE(AppTheme::silver(), QColor::fromRgba(0xFF1A1A1A));
    }

    // The views' colours ease into a new palette and end on it exactly; a change made halfway
    // through eases on from the colours shown then, not from the old palette.
    void theViewsColoursEaseIntoANewPalette() {
        startFrom(QStringLiteral("dark_modern"));
        AppThemeObject theme;
        const QColor dark = theme.bg();
        QCOMPARE(dark, themes.bg());
        QList<QColor> shown;
        connect(&theme, &AppThemeObject::paletteChanged, &theme, [&] { shown << theme.bg(); });
        themes.setThemeById(QStringLiteral("light_modern"));
        const QColor light = themes.bg();
        QCOMPARE(theme.bg(), dark); // not at once
        // On its way (on a stalled machine it may already be there: what follows holds either way).
        QTRY_VERIFY(!shown.isEmpty() && shown.last() != dark);
        const QColor halfway = theme.bg();
        themes.setThemeById(QStringLiteral("dark_modern"));
        QTRY_COMPARE(theme.bg(), dark);
        // Every colour shown after the turn lies between the halfway colour and the end.
        const qsizetype turn = shown.indexOf(halfway);
        for (qsizetype i = turn; i < shown.size(); ++i)
            QVERIFY2(shown[i].lightness() <= halfway.lightness(), qPrintable(shown[i].name()));
        QCOMPARE(theme.surface(), themes.surface());
        QCOMPARE(theme.info(), themes.info());
    }

    void alphaAndBlend() {
        QCOMPARE(AppThemeObject::alpha(QColor(0x10, 0x20, 0x30), 0.5).rgb(), QColor(0x10, 0x20, 0x30).rgb());
        QVERIFY(qAbs(AppThemeObject::alpha(QColor(0x10, 0x20, 0x30), 0.5).alphaF() - 0.5f) < 0.001f);
        QCOMPARE(AppThemeObject::alpha(QColor(0x10, 0x20, 0x30, 0x40), 1.0).alpha(), 255);
        const QColor black(Qt::black), white(Qt::white);
        QCOMPARE(AppThemeObject::blend(black, white, 0.0), black);
        QCOMPARE(AppThemeObject::blend(black, white, 1.0), white);
        QCOMPARE(AppThemeObject::blend(QColor(0, 0, 0, 0), white, 0.5).alpha(), 255); // opaque
        QCOMPARE(AppThemeObject::blend(black, white, 0.5).red(), 128);
    }
};

MENDORA_TEST_MAIN(ThemeServiceTest)
#include "ThemeServiceTest.moc"
