// Every screen draws outside text as text: each QML file under src/ is read, and any Text-like item
// that shows a value not written in the file without drawing it as plain text fails the test, by file
// and line. The scanner itself is tried on small files that must fail and files that must pass.
#include "PlainTextScan.h"

#include "TestEnv.h"

// The first test runs scanFolder over the source tree, and the table runs scan on one string at a
// time. The table looks at line numbers alone, so the last test covers the other two fields of a
// finding, its element and its problem.
class PlainTextScanTest : public QObject {
    Q_OBJECT

    static QList<int> lines(const QString &qml) {
        QList<int> out;
        for (const PlainTextScan::Finding &f : PlainTextScan::scan(qml))
            out << f.line;
        return out;
    }

  private Q_SLOTS:
    void everyScreenDrawsOutsideTextAsText() {
        int files = 0;
        const QStringList findings = PlainTextScan::scanFolder(QStringLiteral(MENDORA_SOURCE_DIR), &files);
        // Checked before the findings, because a wrong or empty folder has nothing to report and
        // would pass the next check. With 49 files the test fails, with 50 it goes on.
        QVERIFY2(files >= 50,
                 qPrintable(QStringLiteral("only %1 QML files under %2").arg(files).arg(MENDORA_SOURCE_DIR)));
        // The leading newline puts the first finding on a line of its own in the failure message,
        // like the rest.
        QVERIFY2(findings.isEmpty(), qPrintable(u'\n' + findings.join(u'\n')));
    }

    // Small files (not raw strings: moc misreads them) and the lines the scanner must report.
    void scanner_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QList<int>>("flagged");

        QTest::newRow("a room's note, drawn as markup") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    Text {\n"
                              "        text: room.note\n"
                              "    }\n"
                              "}\n")
            << QList<int>{3};
        QTest::newRow("the same note as plain text") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    Text {\n"
                              "        text: room.note\n"
                              "        textFormat: Text.PlainText\n"
                              "    }\n"
                              "}\n")
            << QList<int>{};
        // Passing needs every part that can be drawn to be a literal: both sides of a +, the
        // argument of qsTr, and all outcomes of a nested choice. The conditions checked and late
        // are outside values but are never drawn. The apostrophe in "Today's" must not be read as
        // the start of a string.
        QTest::newRow("our own words") //
            << QStringLiteral("import QtQuick\n"
                              "Column {\n"
                              "    Text { text: \"Today's Schedule\" }\n"
                              "    Label { text: qsTr(\"Refresh\") + \" now\" }\n"
                              "    Text { text: checked ? \"On\" : (late ? \"Late\" : \"Off\") }\n"
                              "}\n")
            << QList<int>{};
        QTest::newRow("a literal carried on by the next line") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    Text { text: \"Message \"\n"
                              "        + controller.selectedName }\n"
                              "}\n")
            << QList<int>{3};
        // One literal outcome does not excuse the other: when open is true, the selected name is
        // drawn.
        QTest::newRow("a choice with an outside outcome") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    Text { text: open ? controller.selectedName : \"Staff Chat\" }\n"
                              "}\n")
            << QList<int>{3};
        QTest::newRow("nested: only the item without the format") //
            << QStringLiteral("import QtQuick\n"
                              "import QtQuick.Controls\n"
                              "Rectangle {\n"
                              "    Label {\n"
                              "        textFormat: Text.PlainText\n"
                              "        text: model.patientName\n"
                              "        Text {\n"
                              "            text: model.procedure\n"
                              "            Behavior on opacity { NumberAnimation { duration: 100 } }\n"
                              "        }\n"
                              "        MouseArea { onClicked: { if (a) { b({ text: \"}\" }) } } }\n"
                              "    }\n"
                              "    Text { id: after; text: model.provider; textFormat: Text.PlainText }\n"
                              "}\n")
            << QList<int>{7};
        QTest::newRow("braces in strings, comments and patterns") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    property string brace: \"}{ Text { text: x } /* '\"\n"
                              "    // } Text {\n"
                              "    Text { text: \"a } b\"; color: \"white\" }\n"
                              "    Text { text: note.replace(/[{}]/g, \"\") } /* } */\n"
                              "}\n")
            << QList<int>{6};
        QTest::newRow("other formats are markup") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    Text { text: note; textFormat: Text.StyledText }\n"
                              "    Text { text: note; textFormat: plain ? Text.PlainText : Text.RichText }\n"
                              "    TextEdit { text: note; textFormat: TextEdit.PlainText }\n"
                              "    TextArea { text: note; textFormat: TextEdit.AutoText }\n"
                              "}\n")
            << QList<int>{3, 4, 6};
        // Two places for the comment are tried: the line above the element, and the element's own
        // first line. In the second item it excuses an outside value, tipOfTheDay, joined to a
        // literal.
        QTest::newRow("rich text of our own, said so") //
            << QStringLiteral("import QtQuick\n"
                              "Item {\n"
                              "    // rich: our own manual\n"
                              "    Text { text: manual.html; textFormat: Text.RichText }\n"
                              "    Text { // rich: our own emphasis\n"
                              "        textFormat: Text.StyledText\n"
                              "        text: \"<b>Tip:</b> \" + tipOfTheDay\n"
                              "    }\n"
                              "}\n")
            << QList<int>{};
        QTest::newRow("an item whose text is given from outside") //
            << QStringLiteral("import QtQuick\n"
                              "Text {\n"
                              "    color: \"white\"\n"
                              "    component Title: Label {\n"
                              "        font.bold: true\n"
                              "    }\n"
                              "}\n")
            << QList<int>{2, 4};
        QTest::newRow("tooltips") //
            << QStringLiteral("import QtQuick\n"
                              "import QtQuick.Controls\n"
                              "Item {\n"
                              "    ToolTip { text: room.name }\n"
                              "    ToolTip { text: \"Dismiss\" }\n"
                              "    ToolTip { text: room.name; contentItem: Text { text: room.name; "
                              "textFormat: Text.PlainText } }\n"
                              "    Item { ToolTip.visible: true; ToolTip.text: room.name }\n"
                              "}\n")
            << QList<int>{4, 7};
        QTest::newRow("the style's labels of controls") //
            << QStringLiteral(
                   "import QtQuick\n"
                   "import QtQuick.Controls\n"
                   "Column {\n"
                   "    Button { text: \"Cancel\" }\n"
                   "    Button { text: type.label }\n"
                   "    ComboBox {\n"
                   "        model: users\n"
                   "        delegate: ItemDelegate {\n"
                   "            id: entry\n"
                   "            text: modelData\n"
                   "            contentItem: Text { text: entry.text; textFormat: Text.PlainText }\n"
                   "        }\n"
                   "    }\n"
                   "    ComboBox { model: users }\n"
                   "    Dialog { title: room.name }\n"
                   "    TextArea { textFormat: TextEdit.PlainText; placeholderText: \"Message \" + name }\n"
                   "}\n")
            << QList<int>{5, 14, 15, 16};
    }

    // Runs once for each row of scanner_data. The types fetched must be exactly those of the
    // columns, and since whole lists are compared, a missing, extra or misplaced line fails the
    // row.
    void scanner() {
        QFETCH(QString, qml);
        QFETCH(QList<int>, flagged);
        QCOMPARE(lines(qml), flagged);
    }

    void aFindingNamesTheElementAndTheFix() {
        const QList<PlainTextScan::Finding> found =
            PlainTextScan::scan(QStringLiteral("import QtQuick\n"
                                               "Item {\n"
                                               "    T.Label { text: x }\n"
                                               "}\n"));
        // A failed QCOMPARE leaves the function, so first() is not reached with an empty list.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().line, 3);
        QCOMPARE(found.first().element, QStringLiteral("T.Label"));
        // Looks for the property line within the message, which leaves the rest of the wording
        // free to change. The element above is compared whole: the T. prefix has to be kept.
        QVERIFY2(found.first().problem.contains(QStringLiteral("textFormat: Text.PlainText")),
                 qPrintable(found.first().problem));
    }
};

// Has to follow the class. As the Q_OBJECT class is declared in a .cpp file, what moc generates
// for it is included right after.
MENDORA_TEST_MAIN(PlainTextScanTest)
#include "PlainTextScanTest.moc"
