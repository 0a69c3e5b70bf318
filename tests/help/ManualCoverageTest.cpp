#include "TestEnv.h"
#include "core/Version.h"
#include "help/HelpController.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {
// Where the code names its screens and dialogs, and where the manual's source lies.
const QString kSource = QStringLiteral(MENDORA_SOURCE_DIR);

QString sourceFile(const QString &path) {
    QFile file(kSource + u'/' + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// Text as pdftotext gives it back, comparable with the source: ligatures ("ﬁ") as their
/// letters, every run of white space one blank.
QString comparable(const QString &text) {
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

/// The chapter (or section) of the manual that explains each screen, by its route name.
const QHash<QString, QString> &routeChapters() {
    static const QHash<QString, QString> chapters{
        {QStringLiteral("serverAddress"), QStringLiteral("First start: the server address")},
        {QStringLiteral("signIn"), QStringLiteral("Signing in")},
        {QStringLiteral("dashboard"), QStringLiteral("The board")},
        {QStringLiteral("profile"), QStringLiteral("My Profile")},
        {QStringLiteral("pageHistory"), QStringLiteral("Page History")},
        {QStringLiteral("analytics"), QStringLiteral("Analytics & Insights")},
        {QStringLiteral("chat"), QStringLiteral("Staff Chat")},
        {QStringLiteral("openDental"), QStringLiteral("OpenDental Bridge")},
        {QStringLiteral("help"), QStringLiteral("Help and support")},
        {QStringLiteral("soundSettings"), QStringLiteral("Sound settings and quiet hours")},
        {QStringLiteral("practiceSetup"), QStringLiteral("Practice Setup")},
    };
    return chapters;
}

/// The chapter (or section) that explains each dialog, by its file's name or, for a dialog
/// declared inside a screen, its object name.
const QHash<QString, QString> &dialogChapters() {
    static const QHash<QString, QString> chapters{
        {QStringLiteral("serverPicker"), QStringLiteral("Auto-Discover")},
        {QStringLiteral("serverTrustDialog"), QStringLiteral("Trusting the server's certificate")},
        {QStringLiteral("FirstAdminDialog"), QStringLiteral("The first administrator")},
        {QStringLiteral("SetupEditDialog"), QStringLiteral("Rooms and alert types")},
        {QStringLiteral("StaffEditDialog"), QStringLiteral("Staff")},
        {QStringLiteral("setupDeleteDialog"), QStringLiteral("Practice Setup")},
        {QStringLiteral("PageSheet"), QStringLiteral("Sending a page")},
        {QStringLiteral("RoomMenu"), QStringLiteral("The room menu")},
        {QStringLiteral("StatusDialog"), QStringLiteral("Room status")},
        {QStringLiteral("StickyNoteDialog"), QStringLiteral("Sticky notes")},
        {QStringLiteral("BroadcastDialog"), QStringLiteral("Broadcast to all rooms")},
        {QStringLiteral("HistoryDrawer"), QStringLiteral("The alert log")},
        {QStringLiteral("HistorySheet"), QStringLiteral("The alert log")},
        {QStringLiteral("CompactPageDialog"), QStringLiteral("The floating board")},
        {QStringLiteral("VoicePageDialog"), QStringLiteral("Voice paging")},
        {QStringLiteral("UpdateProgressDialog"), QStringLiteral("Client updates")},
        {QStringLiteral("ExportSheet"), QStringLiteral("Exporting the report")},
        {QStringLiteral("TimePickerDialog"), QStringLiteral("Sound settings and quiet hours")},
        {QStringLiteral("ThemePicker"), QStringLiteral("Themes")},
        {QStringLiteral("SwitchServerDialog"), QStringLiteral("Switch Server and Switch User")},
        {QStringLiteral("SwitchUserDialog"), QStringLiteral("Switch Server and Switch User")},
    };
    return chapters;
}

/// The route names Routes.qml gives the window's stack.
QStringList routeNames() {
    QStringList names;
    static const QRegularExpression route(QStringLiteral("\"(\\w+)\"\\s*:\\s*\"qrc:"));
    for (auto it = route.globalMatch(sourceFile(QStringLiteral("src/shell/Routes.qml"))); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

/// Every dialog the QML declares, with where: a file whose root is a dialog, sheet, drawer or
/// pop-up (named by the file), one declared inside another file (named by its object name), and
/// an item that says it is a dialog to a screen reader (likewise). The frames themselves are not.
QMap<QString, QString> dialogs() {
    static const QRegularExpression rootDialog(
        QStringLiteral("^(DialogFrame|BottomSheet|Drawer|Popup|Dialog)\\s*\\{"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression root(QStringLiteral("^[A-Z]\\w*\\s*\\{"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression inner(
        QStringLiteral("^\\s+(DialogFrame|BottomSheet|Drawer|Popup|Dialog)\\s*\\{"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression objectName(QStringLiteral("objectName:\\s*\"(\\w+)\""));
    static const QRegularExpression saysDialog(QStringLiteral("Accessible\\.role:\\s*Accessible\\.Dialog"));
    QMap<QString, QString> found;
    QDirIterator files(kSource + QStringLiteral("/src"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString name = QFileInfo(path).completeBaseName();
        if (path.endsWith(u"/ui/DialogFrame.qml") || path.endsWith(u"/ui/BottomSheet.qml"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString qml = QString::fromUtf8(file.readAll());
        const QString where = QDir(kSource).relativeFilePath(path);
        const auto first = root.match(qml);
        if (first.hasMatch() && rootDialog.match(qml).capturedStart() == first.capturedStart())
            found.insert(name, where);
        for (auto it = inner.globalMatch(qml); it.hasNext();) {
            const auto declared = it.next();
            const auto named = objectName.match(qml, declared.capturedEnd());
            // Its own object name comes first in the block; a declaration of a dialog file that
            // names its instance is that file's dialog, already listed.
            const QString type = declared.captured(1);
            if (named.hasMatch() &&
                !qml.mid(declared.capturedEnd(), named.capturedStart() - declared.capturedEnd())
                     .contains(u'{'))
                found.insert(named.captured(1), where + QStringLiteral(" (a ") + type + u')');
            else
                found.insert(QStringLiteral("an unnamed %1 in %2").arg(type, where), where);
        }
        // An item of a dialog file that tells a screen reader it is a dialog is that file's own.
        for (auto it = saysDialog.globalMatch(qml); !found.contains(name) && it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            const QString before = qml.left(at);
            const auto named = objectName.match(before, before.lastIndexOf(QStringLiteral("objectName:")));
            found.insert(named.hasMatch() ? named.captured(1)
                                          : QStringLiteral("an unnamed dialog in ") + where,
                         where);
        }
    }
    return found;
}

/// The quoted values of a property in one QML file ("tip", "text"), in order; with a type, only
/// those that the objects of that type set themselves.
QStringList quoted(const QString &path, const QString &property, const QString &type = {}) {
    QStringList values;
    const QRegularExpression value(
        type.isEmpty() ? QStringLiteral("\\b%1:\\s*\"([^\"]+)\"").arg(property)
                       : QStringLiteral("\\b%1\\s*\\{[^{}]*?\\b%2:\\s*\"([^\"]+)\"").arg(type, property));
    for (auto it = value.globalMatch(sourceFile(path)); it.hasNext();)
        values << it.next().captured(1);
    return values;
}
} // namespace

/// The bundled manual covers the product: a chapter for every screen the window can show and for
/// every dialog, the title bar's buttons, the room menu and the address screen by name, the help
/// screen's quick start, one version, and screenshots printed large enough to read.
class ManualCoverageTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString pdf;
    QString body;         // the whole text
    QStringList headings; // the lines printed larger than the text around them

    QByteArray run(const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput();
    }

  private Q_SLOTS:
    void initTestCase() {
        for (const char *tool : {"pdftotext", "pdfimages", "qpdf"})
            MENDORA_REQUIRE_REAL_PART(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                                      "poppler-utils and qpdf (run scripts/deps)");
        QVERIFY(dir.isValid());
        pdf = dir.filePath(QStringLiteral("manual.pdf"));
        QVERIFY(QFile::copy(HelpController::kManualResource, pdf));
        body = comparable(QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})));
        QVERIFY(!body.isEmpty());

        // Each printed line with its height: the headings are the lines taller than the text's.
        const QString layout = dir.filePath(QStringLiteral("layout.html"));
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, layout});
        QFile file(layout);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QList<QPair<double, QString>> lines;
        QStringList words;
        double lineHeight = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"line") {
                words.clear();
                lineHeight = xml.attributes().value(QStringLiteral("yMax")).toDouble() -
                             xml.attributes().value(QStringLiteral("yMin")).toDouble();
            } else if (xml.isStartElement() && xml.name() == u"word") {
                words << xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"line") {
                lines.append({lineHeight, comparable(words.join(u' '))});
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(lines.size() > 100);
        QList<double> heights;
        for (const auto &line : std::as_const(lines))
            heights << line.first;
        std::sort(heights.begin(), heights.end());
        const double text = heights.at(heights.size() / 2);
        for (const auto &line : std::as_const(lines))
            if (line.first > text * 1.1)
                headings << line.second;
    }

    void isAWellFormedPdf() {
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }

    void hasEveryHeadingOfItsSource() {
        QFile source(kSource + QStringLiteral("/docs/manual/manual.md"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        int count = 0;
        for (const QByteArray &line : source.readAll().split('\n'))
            if (line.startsWith('#')) {
                const QString heading =
                    comparable(QString::fromUtf8(line).remove(QRegularExpression(QStringLiteral("^#+ "))));
                QVERIFY2(headings.contains(heading),
                         qPrintable(QStringLiteral("not a heading in the PDF: ") + heading));
                ++count;
            }
        QVERIFY(count >= 30);
        // A sentence of the text is not taken for a heading.
        QVERIFY(!headings.contains(QStringLiteral(
            "Each person signs in with their name and PIN, and says which room this PC is in.")));
    }

    void everyScreenHasAChapter() {
        const QStringList routes = routeNames();
        QVERIFY(routes.contains(QStringLiteral("dashboard")) && routes.size() >= 10);
        for (const QString &route : routes) {
            QVERIFY2(
                routeChapters().contains(route),
                qPrintable(QStringLiteral("the screen \"%1\" (src/shell/Routes.qml) has no chapter in the "
                                          "manual: write one and name it here")
                               .arg(route)));
            QVERIFY2(headings.contains(routeChapters().value(route)),
                     qPrintable(QStringLiteral("the manual has no heading \"%1\" for the screen \"%2\"")
                                    .arg(routeChapters().value(route), route)));
        }
        for (auto it = routeChapters().cbegin(); it != routeChapters().cend(); ++it)
            QVERIFY2(routes.contains(it.key()),
                     qPrintable(QStringLiteral("no route \"%1\" any more").arg(it.key())));
    }

    void everyDialogHasAChapter() {
        const QMap<QString, QString> found = dialogs();
        // What the scan must find: file dialogs, a dialog inside a screen, a screen reader's dialog.
        for (const char *known : {"StatusDialog", "ExportSheet", "setupDeleteDialog", "serverPicker"})
            QVERIFY2(found.contains(QString::fromLatin1(known)), known);
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            QVERIFY2(
                dialogChapters().contains(it.key()),
                qPrintable(QStringLiteral("the dialog %1 (%2) has no chapter in the manual: write one and "
                                          "name it here")
                               .arg(it.key(), it.value())));
            QVERIFY2(headings.contains(dialogChapters().value(it.key())),
                     qPrintable(QStringLiteral("the manual has no heading \"%1\" for the dialog %2")
                                    .arg(dialogChapters().value(it.key()), it.key())));
        }
        for (auto it = dialogChapters().cbegin(); it != dialogChapters().cend(); ++it)
            QVERIFY2(found.contains(it.key()),
                     qPrintable(QStringLiteral("no dialog %1 any more").arg(it.key())));
    }

    void namesWhatTheTitleBarTheRoomMenuAndTheAddressScreenOffer() {
        QStringList names = quoted(QStringLiteral("src/board/DashboardAppBar.qml"), QStringLiteral("tip"));
        QVERIFY(names.contains(QStringLiteral("Analytics & Insights")) && names.size() >= 12);
        const QStringList menu = quoted(QStringLiteral("src/board/RoomMenu.qml"), QStringLiteral("text"),
                                        QStringLiteral("MenuRow"));
        QVERIFY(menu.contains(QStringLiteral("Set Room Status")));
        names << menu;
        const QStringList address = quoted(QStringLiteral("src/session/ServerConfigScreen.qml"),
                                           QStringLiteral("text"), QStringLiteral("MdButton"));
        QVERIFY(address.contains(QStringLiteral("Auto-Discover Server")));
        names << address;
        for (const QString &name : std::as_const(names))
            QVERIFY2(body.contains(comparable(name)),
                     qPrintable(QStringLiteral("the manual never names ") + name));
    }

    void givesTheHelpScreensQuickStart() {
        const QStringList steps = HelpController::quickStart();
        QVERIFY(steps.size() >= 5);
        for (const QString &step : steps)
            QVERIFY2(body.contains(comparable(step)), qPrintable(step));
    }

    void namesOneVersionAndItsFile() {
        QVERIFY(body.contains(QStringLiteral("Mendora client " MENDORA_VERSION)));
        QVERIFY(body.contains(QStringLiteral("v" MENDORA_VERSION)));
        // The asset's name keeps its old number, and the manual says that it is no version.
        QVERIFY(body.contains(QFileInfo(HelpController::kManualResource).fileName()));
        static const QRegularExpression clientVersion(QStringLiteral("client (\\d+\\.\\d+\\.\\d+)"));
        for (auto it = clientVersion.globalMatch(body); it.hasNext();)
            QCOMPARE(it.next().captured(1), QStringLiteral(MENDORA_VERSION));
    }

    void printsEveryScreenshotLargeEnoughToRead() {
        // The pictures the manual is made from, by their size: how many pixels make an inch.
        QHash<QPair<int, int>, double> ownResolution;
        const QDir images(kSource + QStringLiteral("/docs/manual/images"));
        for (const QString &name : images.entryList({QStringLiteral("*.png")})) {
            const QImage image(images.filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            const double ppi = image.dotsPerMeterX() * 0.0254;
            ownResolution.insert({image.width(), image.height()}, ppi >= 24 && ppi <= 1200 ? ppi : 96.0);
        }
        const QString listing =
            QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
        int pictures = 0;
        for (const QString &line : listing.split(u'\n').mid(2)) {
            // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
            const QStringList cells = line.simplified().split(u' ');
            if (cells.size() < 14 || cells.at(2) != u"image")
                continue;
            ++pictures;
            const int width = cells.at(3).toInt();
            const int height = cells.at(4).toInt();
            const double printed = cells.at(12).toDouble();
            QVERIFY2(ownResolution.contains({width, height}),
                     qPrintable(QStringLiteral("a %1 × %2 picture on page %3 is none of docs/manual/images")
                                    .arg(width)
                                    .arg(height)
                                    .arg(cells.at(0))));
            // At its own size (100 %), or at least 1,000 pixels wide and shrunk by a quarter at most.
            const double scale = ownResolution.value({width, height}) / printed;
            QVERIFY2(
                scale > 0.99 || (width >= 1000 && scale >= 0.75),
                qPrintable(QStringLiteral("the %1 × %2 picture on page %3 is printed at %4 % of its size")
                               .arg(width)
                               .arg(height)
                               .arg(cells.at(0))
                               .arg(qRound(scale * 100))));
        }
        QCOMPARE(pictures,
                 int(sourceFile(QStringLiteral("docs/manual/manual.md")).count(QStringLiteral("](images/"))));
    }
};

MENDORA_TEST_MAIN(ManualCoverageTest)
#include "ManualCoverageTest.moc"
