#include "chat/ToastScript.h"

#include "TestEnv.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace ToastScript;

namespace {
/// What PowerShell reads from a single-quoted string starting at `from`: its text, and where it
/// ended (the index after the closing quote), or -1 when it never closes. PowerShell takes the
/// typographic single quotes for quotes too.
std::pair<QString, qsizetype> readQuoted(const QString &script, qsizetype from) {
    const auto isQuote = [](QChar c) {
        return c == u'\'' || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) ||
               c == QChar(0x201B);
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

const QString kDecoder = QStringLiteral("ConvertFrom-Data '");

/// Every value the script decodes, in order, as PowerShell would read its string and decode it;
/// "error" when a string is no Base64 or does not end where the Base64 does.
QStringList dataIn(const QString &script) {
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    QStringList values;
    for (qsizetype at = script.indexOf(kDecoder); at >= 0; at = script.indexOf(kDecoder, at + 1)) {
        const qsizetype quote = at + kDecoder.size() - 1;
        const auto [text, end] = readQuoted(script, quote);
        const QByteArray data = text.toLatin1();
        const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        const bool whole = end == quote + 1 + text.size() + 1;
        values << (whole && base64.match(text).hasMatch() && decoded ? QString::fromUtf8(*decoded)
                                                                     : QStringLiteral("error"));
    }
    return values;
}

/// The script with the contents of its data strings left out: what stays is PowerShell source.
QString sourceOf(const QString &script) {
    QString source = script;
    for (qsizetype at = source.indexOf(kDecoder); at >= 0; at = source.indexOf(kDecoder, at + 1)) {
        const qsizetype quote = at + kDecoder.size() - 1;
        const qsizetype end = readQuoted(source, quote).second;
        if (end < 0)
            return QStringLiteral("unclosed string");
        source.remove(quote + 1, end - quote - 2);
    }
    return source;
}

/// The text of the script block that opens at the first "{" after `from`, braces counted.
QString blockAfter(const QString &script, qsizetype from) {
    const qsizetype open = script.indexOf(u'{', from);
    int depth = 0;
    for (qsizetype i = open; open >= 0 && i < script.size(); ++i) {
        if (script.at(i) == u'{')
            ++depth;
        else if (script.at(i) == u'}' && --depth == 0)
            return script.mid(open + 1, i - open - 1);
    }
    return {};
}
} // namespace

/// The Windows chat toast's scripts: every value a colleague or the system supplies reaches the
/// toast and the reply file exactly as it was, and none is ever read as PowerShell source.
class ToastScriptTest : public QObject {
    Q_OBJECT

    /// A row whose texts the toast shows as they are, unless shownSender and shown say otherwise.
    static void addRow(const char *name, const QString &sender, const QString &message,
                       const QStringList &fragments, const QString &shownSender = QString(),
                       const QString &shown = QString()) {
        QTest::newRow(name) << sender << message << fragments << (shownSender.isNull() ? sender : shownSender)
                            << (shown.isNull() ? message : shown);
    }

  private Q_SLOTS:
    void outsideTextIsOnlyData_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("fragments"); // what must not appear in the script as such
        QTest::addColumn<QString>("shownSender");   // the texts as the toast shows them
        QTest::addColumn<QString>("shown");
        addRow("plain", "Dr. Lee", "pt in chair", {"pt in chair"});
        addRow("typographic quote then @ at a line start", "Ann\u2019s desk",
               "hi\n\u2018@)\nStart-Process calc\n\u2019@\n\u201A@\n\u201B@",
               {"\u2018@", "\u2019@", "\u201A@", "\u201B@", "Start-Process calc", "Ann\u2019s"});
        addRow("straight here-string ends", "O'Brien", "x\n'@\nWrite-Host pwned\n\"@\n@'\n@\"",
               {"\n'@", "'@\n", "\"@", "@\"", "Write-Host pwned", "O'Brien"});
        addRow("expansion", "$env:USERNAME", "cost $(Get-Date) ${env:x} $x `n `$y @(1) @{a=1}",
               {"$env:USERNAME", "$(Get-Date)", "${env:x}", "`n", "`$y", "@{a=1}"});
        addRow("quote breaking out of a string", "'; Remove-Item C:\\ -Recurse; '", "\u2019); iex 'calc",
               {"Remove-Item", "iex 'calc", "\u2019)"});
        addRow("line ends", "Tom\r\nBecker", "one\rtwo\r\nthree\nfour",
               {"one\rtwo", "three\nfour", "Tom\r\n"});
        addRow("NUL", QStringLiteral("Ma%1ria").arg(QChar(0)), QStringLiteral("a%1b").arg(QChar(0)),
               {QStringLiteral("a%1b").arg(QChar(0))}, QStringLiteral("Ma\uFFFDria"),
               QStringLiteral("a\uFFFDb"));
        addRow("markup", "<b>Lee</b> & Co", "]]><script>alert(1)</script><!-- &amp; \"q\" 'a'",
               {"]]>", "<script>", "<!--", "&amp;", "<b>Lee</b>"});
        addRow("emoji and other scripts", "\U0001F9B7 Zahnarzt",
               "Kaffee \u2615 \U0001F600 \u6CBB\u7642 \u05E9\u05DC\u05D5\u05DD",
               {"\U0001F600", "\u2615", "\u6CBB\u7642", "\U0001F9B7"});
        addRow("empty", "", "", {});
    }
    void outsideTextIsOnlyData() {
        QFETCH(QString, sender);
        QFETCH(QString, message);
        QFETCH(QStringList, fragments);
        QFETCH(QString, shownSender);
        QFETCH(QString, shown);
        // The device id and the reply path come from outside too.
        const QString deviceId = message;
        const QString replyPath = QStringLiteral("C:\\Users\\") + sender + QStringLiteral("\\md.json");
        const QString script = toastScript(sender, message, deviceId, replyPath);

        for (const QChar c : script)
            QVERIFY2(c.unicode() < 0x80,
                     qPrintable(QStringLiteral("not ASCII: U+%1").arg(int(c.unicode()), 4, 16)));
        // Outside the data strings, the script is the same whatever it carries.
        QCOMPARE(sourceOf(script), sourceOf(toastScript(QStringLiteral("a"), QStringLiteral("b"),
                                                        QStringLiteral("c"), QStringLiteral("d"))));
        if (!message.isEmpty())
            QVERIFY(!script.contains(message));
        for (const QString &fragment : fragments)
            QVERIFY2(!script.contains(fragment), qPrintable(fragment));

        // Decoded, the data gives every value back exactly.
        const QStringList data = dataIn(script);
        QCOMPARE(data.size(), 3);
        QCOMPARE(data.at(0), deviceId);
        QCOMPARE(data.at(1), replyPath);
        QCOMPARE(data.at(2), toastXml(sender, message));
        QCOMPARE(textsOf(data.at(2)), (QStringList{QStringLiteral("[Mendora] ") + shownSender, shown}));
    }

    void xmlCarriesWhatItCan_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("entities") << "5 < 6 & \"q\" 'a' > 2"
                                  << "5 < 6 & \"q\" 'a' > 2";
        QTest::newRow("tab, line feed, carriage return") << "a\tb\nc\rd\r\ne"
                                                         << "a\tb\nc\rd\r\ne";
        QTest::newRow("control characters")
            << QStringLiteral("a%1b\u001Fc\u007Fd").arg(QChar(1)) << "a\uFFFDb\uFFFDc\u007Fd";
        QTest::newRow("non-characters")
            << QStringLiteral("x%1y%2z").arg(QString(QChar(0xFFFE)), QString(QChar(0xFFFF)))
            << "x\uFFFDy\uFFFDz";
        QTest::newRow("surrogate pair") << "\U0001F600"
                                        << "\U0001F600";
        QTest::newRow("lone surrogates") << QString(QChar(0xD83D)) + u'x' + QChar(0xDE00) << "\uFFFDx\uFFFD";
    }
    void xmlCarriesWhatItCan() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(textsOf(toastXml(text, text)), (QStringList{QStringLiteral("[Mendora] ") + shown, shown}));
    }

    void theReplyHandlerSharesTheGlobalScope() {
        // The event actions run in a scope of their own; only what they set in the global scope
        // reaches the loop that waits and the line that writes the reply.
        const QString script = toastScript(QStringLiteral("Tom"), QStringLiteral("hi"), QStringLiteral("d"),
                                           QStringLiteral("C:\\r.json"));
        QVERIFY(!script.contains(QLatin1String("$script:")));
        const auto done = QRegularExpression(QStringLiteral("for \\(.*-not \\$([\\w:]+);")).match(script);
        const auto reply =
            QRegularExpression(QStringLiteral("\\nif \\(\\$([\\w:]+) -ne ''\\)")).match(script);
        QVERIFY(done.hasMatch() && reply.hasMatch());
        const QString doneName = done.captured(1), replyName = reply.captured(1);
        QVERIFY2(doneName.startsWith(QLatin1String("global:")), qPrintable(doneName));
        QVERIFY2(replyName.startsWith(QLatin1String("global:")), qPrintable(replyName));
        QVERIFY(script.contains(QStringLiteral("reply = $") + replyName + u' '));

        QString outside = script; // the script without its action blocks
        QMap<QString, QString> actions;
        const QRegularExpression registration(QStringLiteral("-EventName (\\w+) -Action "));
        for (auto it = registration.globalMatch(script); it.hasNext();) {
            const auto m = it.next();
            const QString block = blockAfter(script, m.capturedEnd());
            actions.insert(m.captured(1), block);
            outside.replace(block, QString());
        }
        QCOMPARE(actions.keys(), (QStringList{"Activated", "Dismissed", "Failed"}));
        for (const QString &block : std::as_const(actions))
            QVERIFY2(block.contains(QStringLiteral("$%1 = $true").arg(doneName)), qPrintable(block));
        QVERIFY(actions.value(QStringLiteral("Activated"))
                    .contains(QStringLiteral("$%1 = [string]").arg(replyName)));
        // A variable an action sets without the global scope is its own, unseen by the rest.
        const QRegularExpression assignment(QStringLiteral("\\$([\\w:]+) = "));
        for (const QString &block : std::as_const(actions)) {
            for (auto it = assignment.globalMatch(block); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (!name.startsWith(QLatin1String("global:")))
                    QVERIFY2(!outside.contains(u'$' + name), qPrintable(name));
            }
        }
        // Both are set before the toast can answer.
        const qsizetype firstRegistration = script.indexOf(QLatin1String("Register-ObjectEvent"));
        QVERIFY(outside.indexOf(QStringLiteral("$%1 = $false").arg(doneName)) < firstRegistration);
        QVERIFY(outside.indexOf(QStringLiteral("$%1 = ''").arg(replyName)) < firstRegistration);
        QVERIFY(outside.indexOf(QStringLiteral("$%1 = $false").arg(doneName)) >= 0);
        QVERIFY(outside.indexOf(QStringLiteral("$%1 = ''").arg(replyName)) >= 0);
    }

    void deviceIdsAndReplyFiles() {
        const QList<std::pair<QString, QString>> ids{{"a1-B_2", "a1-B_2"},
                                                     {"dev\\ice.01", "dev_ice_01"},
                                                     {"../../x", "______x"},
                                                     {"", ""},
                                                     {"caf\u00E9 1", "caf__1"}};
        for (const auto &[id, safe] : ids)
            QCOMPARE(safeDeviceId(id), safe);
        QCOMPARE(replyFilePath(QStringLiteral("C:\\Temp\\"),
                               ChatReplyTarget::device(QStringLiteral("dev\\ice.01"))),
                 QStringLiteral("C:\\Temp\\md_chat_reply_d_dev_ice_01.json"));
        QCOMPARE(replyFilePath(QStringLiteral("C:\\Temp"), ChatReplyTarget::user(7)),
                 QStringLiteral("C:\\Temp\\md_chat_reply_u_7.json"));
        QCOMPARE(replyFilePath(QStringLiteral("C:\\Temp"), ChatReplyTarget::everyone()),
                 QStringLiteral("C:\\Temp\\md_chat_reply_all.json"));
        // Each conversation its own file, whatever a device calls itself.
        const QList<ChatReplyTarget> conversations{ChatReplyTarget::everyone(),
                                                   ChatReplyTarget::user(7),
                                                   ChatReplyTarget::user(17),
                                                   ChatReplyTarget::device(QStringLiteral("u_7")),
                                                   ChatReplyTarget::device(QStringLiteral("all")),
                                                   ChatReplyTarget::device(QStringLiteral("7"))};
        QSet<QString> files;
        for (const ChatReplyTarget &c : conversations)
            files.insert(replyFilePath(QStringLiteral("C:\\Temp"), c));
        QCOMPARE(files.size(), conversations.size());

        QCOMPARE(shortcutPath(QStringLiteral("C:\\Users\\ann\\AppData\\Roaming")),
                 QStringLiteral("C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start "
                                "Menu\\Programs\\Mendora Client.lnk"));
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
