#include "TestEnv.h"
#include "platform/ToastScript.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace ToastScript;

namespace {
/// What PowerShell reads from a single-quoted string starting at `from`: its text, and where it
/// ended (the index after the closing quote), or -1 when it never closes.
std::pair<QString, qsizetype> readQuoted(const QString &script, qsizetype from) {
    const auto isQuote = [](QChar c) {
        return c == u'\'' || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) || c == QChar(0x201B);
    };
    QString text;
    for (qsizetype i = from + 1; i < script.size(); ++i) {
        if (!isQuote(script.at(i))) {
            text += script.at(i);
            continue;
        }
        if (i + 1 < script.size() && isQuote(script.at(i + 1))) {
            text += script.at(i);
            ++i;
            continue;
        }
        return {text, i + 1};
    }
    return {text, -1};
}

/// The toast XML's two texts, read back.
QStringList textsOf(const QString &xml) {
    QXmlStreamReader reader(xml);
    QStringList texts;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"text")
            texts << reader.readElementText();
    }
    return reader.hasError() ? QStringList{QStringLiteral("error: ") + reader.errorString()} : texts;
}
} // namespace

/// The Windows chat toast's scripts: every value a colleague or the system supplies reaches the
/// toast and the reply file exactly as it was, and none can end a string or the XML early.
class ToastScriptTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void valuesReachTheToastExactly_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "Dr. Lee" << "pt in chair";
        QTest::newRow("markup and quotes") << "O'Brien & <Co>" << "5 < 6 & \"quoted\" 'single' > done";
        QTest::newRow("shell characters") << "$env:USERNAME" << "cost $(Get-Date) `n `$x ${y} @'";
        QTest::newRow("here-string end on its own line") << "Tom" << "first line\n'@\nWrite-Host pwned\n@'";
        QTest::newRow("typographic quotes") << "Ann\u2019s desk" << "\u2018hi\u2019 \u201Athere\u201B";
        QTest::newRow("empty") << "" << "";
    }
    void valuesReachTheToastExactly() {
        QFETCH(QString, sender);
        QFETCH(QString, message);
        QCOMPARE(textsOf(toastXml(sender, message)), (QStringList{QStringLiteral("[Mendora] ") + sender, message}));

        // In the script, the XML sits whole inside its here-string: from the line after "@'" to the
        // first line that begins with "'@".
        const QString script = toastScript(sender, message, QStringLiteral("dev-1"), QStringLiteral("C:\\t\\r.json"));
        const qsizetype open = script.indexOf(QLatin1String("$xml.LoadXml(@'\n"));
        QVERIFY(open >= 0);
        const qsizetype body = open + int(QStringLiteral("$xml.LoadXml(@'\n").size());
        const qsizetype close = script.indexOf(QLatin1String("\n'@"), body);
        QVERIFY(close > 0);
        QCOMPARE(script.mid(body, close - body), toastXml(sender, message));
        QVERIFY(script.mid(close).startsWith(QLatin1String("\n'@)\n")));
    }

    void quotedValuesReadBackWhole_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("path") << "C:\\Users\\ann\\AppData\\Local\\Temp\\md_chat_reply_x.json";
        QTest::newRow("quote") << "it's";
        QTest::newRow("typographic") << "Ann\u2019s \u2018x\u2019";
        QTest::newRow("code") << "'; Remove-Item C:\\ -Recurse; '";
        QTest::newRow("empty") << "";
    }
    void quotedValuesReadBackWhole() {
        QFETCH(QString, value);
        const QString q = quoted(value);
        const auto [text, end] = readQuoted(q, 0);
        QCOMPARE(text, value);
        QCOMPARE(end, q.size()); // the string ends exactly where the value does

        // In the toast script, the device id and the reply path are such strings.
        const QString script = toastScript(QStringLiteral("a"), QStringLiteral("b"), value, value);
        const qsizetype at = script.indexOf(QLatin1String("senderDeviceId = ")) + 17;
        QCOMPARE(readQuoted(script, at).first, value);
        const qsizetype path = script.indexOf(QLatin1String("-FilePath ")) + 10;
        QCOMPARE(readQuoted(script, path).first, value);
    }

    void deviceIdsAndReplyFiles() {
        const QList<std::pair<QString, QString>> ids{{"a1-B_2", "a1-B_2"},
                                                     {"dev\\ice.01", "dev_ice_01"},
                                                     {"../../x", "______x"},
                                                     {"", ""},
                                                     {"caf\u00E9 1", "caf__1"}};
        for (const auto &[id, safe] : ids)
            QCOMPARE(safeDeviceId(id), safe);
        QCOMPARE(replyFilePath(QStringLiteral("C:\\Temp\\"), QStringLiteral("dev\\ice.01")),
                 QStringLiteral("C:\\Temp\\md_chat_reply_dev_ice_01.json"));
        QCOMPARE(replyFilePath(QStringLiteral("C:\\Temp"), QString()), QStringLiteral("C:\\Temp\\md_chat_reply_.json"));
        QCOMPARE(shortcutPath(QStringLiteral("C:\\Users\\ann\\AppData\\Roaming")),
                 QStringLiteral("C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Mendora Client.lnk"));
        QCOMPARE(shellArguments(QStringLiteral("x")),
                 (QStringList{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", "x"}));
    }

    void repliesReadFromTheFile() {
        const QList<std::pair<QByteArray, QString>> files{
            {"\xEF\xBB\xBF{\"senderDeviceId\": \"d\", \"reply\": \"  on my way  \"}", "on my way"},
            {"{\"reply\": null}", ""},
            {"{\"senderDeviceId\": \"d\"}", ""},
            {"{\"reply\": \"   \"}", ""},
            {"not json", ""},
            {"{\"reply\": \"caf\xC3\xA9 & <b>\"}", "caf\u00E9 & <b>"}};
        for (const auto &[text, reply] : files)
            QCOMPARE(replyFrom(text), reply);
    }
};

MENDORA_TEST_MAIN(ToastScriptTest)
#include "ToastScriptTest.moc"
