/*
 * Builds the PowerShell script that shows a chat toast and reads back the reply it leaves. On the
 * way out, toastXml escapes the sender and message, dataLiteral encodes the finished XML,
 * toastScript sets it among the script's lines and shellArguments wraps the result for the command
 * line. On the way back, replyFrom parses the bytes of the file at the path given to toastScript,
 * so writer and reader must agree on replyFilePath's result. The functions keep no state and open
 * no file themselves.
 */
#include "chat/ToastScript.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace ToastScript {

// Works on UTF-16 code units in a single pass, so the ampersand of an entity just written is never
// escaped again: "a & b" becomes "a &amp; b".
QString xmlEscape(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A complete pair is copied whole and the index steps past its second half. Without this,
        // an emoji would reach the default case as two surrogates and come out as two replacement
        // characters. The bound check makes a high surrogate at the end of the text count as a
        // lone one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (u) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&apos;");
                break;
            case '\r':
                out += QLatin1String("&#13;");
                break; // a bare one would be read as a line feed
            // Both are below 0x20, so without a case of their own the default one would replace
            // them.
            case '\t':
            case '\n':
                out += c;
                break;
            default:
                // XML 1.0 has no way to carry these, not even as character references.
                if (u < 0x20 || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
                    out += QChar(QChar::ReplacementCharacter);
                else
                    out += c;
        }
    }
    return out;
}

// "Hi" is the bytes 48 69, which encode to SGk=, so the result is 'SGk='. Base64 is plain ASCII,
// so fromLatin1 loses nothing.
QString dataLiteral(const QString &text) {
    return u'\'' + QString::fromLatin1(text.toUtf8().toBase64()) + u'\'';
}

// The ranges are ASCII only, so an accented letter is replaced too. Backslashes, colons and dots
// are also replaced, so an id used in a file name cannot lead to another folder: "PC 1.a" becomes
// "PC_1_a".
QString safeDeviceId(const QString &deviceId) {
    QString out = deviceId;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == '-' || u == '_';
        if (!kept)
            c = u'_';
    }
    return out;
}

QString replyFilePath(const QString &tempFolder, const ChatReplyTarget &conversation) {
    // The prefixes keep a device's conversation apart from a colleague's whatever the device calls itself.
    QString name = QStringLiteral("all");
    // A device id wins over a user id: device "PC 1" gives d_PC_1 even when a user id is set, and
    // user 7 without a device gives u_7. With no device and a user id of 0 or less, the name stays
    // "all".
    if (!conversation.deviceId.isEmpty())
        name = QStringLiteral("d_") + safeDeviceId(conversation.deviceId);
    else if (conversation.userId > 0)
        name = QStringLiteral("u_") + QString::number(conversation.userId);
    QString path = tempFolder + QStringLiteral("\\md_chat_reply_") + name + QStringLiteral(".json");
    // One replace pass turns four backslashes into two, not one, so it repeats until no pair is
    // left. A temp folder that ends in a backslash therefore gives the same path as one that does
    // not.
    while (path.contains(QLatin1String("\\\\")))
        path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return path;
}

QString shortcutPath(const QString &appData) {
    return appData + QStringLiteral("\\Microsoft\\Windows\\Start Menu\\Programs\\Mendora Client.lnk");
}

// The input's id "reply" is the key the script's Activated handler looks up in UserInput, so the
// two must change together. Both values go through a single arg() call, which fills the places in
// one pass: a sender who types %2 does not pull the message into the title.
QString toastXml(const QString &sender, const QString &message) {
    return QStringLiteral("<toast activationType=\"background\">"
                          "<visual><binding template=\"ToastGeneric\">"
                          "<text hint-style=\"base\">[Mendora] %1</text>"
                          "<text hint-style=\"body\" hint-wrap=\"true\">%2</text>"
                          "</binding></visual>"
                          "<actions>"
                          "<input id=\"reply\" type=\"text\" placeHolderContent=\"Reply...\"/>"
                          "<action content=\"Reply\" activationType=\"background\" arguments=\"reply\"/>"
                          "<action content=\"Dismiss\" activationType=\"system\" arguments=\"dismiss\"/>"
                          "</actions>"
                          "<audio src=\"ms-winsoundevent:Notification.IM\"/>"
                          "</toast>")
        .arg(xmlEscape(sender), xmlEscape(message));
}

// The order of the lines matters: the handlers are registered before Show, so an early event is
// not missed, and the wait comes after it. The loop makes at most 120 turns of 250 ms, which is 30
// s, and ends sooner once a handler sets the done flag. A dismissed or failed toast leaves the
// reply empty, and then no file is written. If Show throws, the script exits without waiting. The
// JSON key "reply" is the one replyFrom reads; the device id is only passed along.
QString toastScript(const QString &sender, const QString &message, const QString &deviceId,
                    const QString &replyPath) {
    // Outside values arrive as Base64 and are decoded into variables, so no text a colleague types
    // can end a string and run as code, whatever quotes PowerShell recognises.
    // The event actions run in a module scope of their own: $script: there is not this script's, so
    // they hand the reply and the end of the wait over in global variables.
    return QStringList{
        QStringLiteral("$ErrorActionPreference = 'SilentlyContinue'"),
        QStringLiteral("[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, "
                       "ContentType = WindowsRuntime] | Out-Null"),
        QStringLiteral("[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, "
                       "ContentType = WindowsRuntime] | Out-Null"),
        QStringLiteral("function ConvertFrom-Data([string]$data) "
                       "{ [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($data)) }"),
        QStringLiteral("$appId = '%1'").arg(QString::fromLatin1(kAppId)),
        QStringLiteral("$deviceId = ConvertFrom-Data %1").arg(dataLiteral(deviceId)),
        QStringLiteral("$replyPath = ConvertFrom-Data %1").arg(dataLiteral(replyPath)),
        QStringLiteral("$xml = New-Object Windows.Data.Xml.Dom.XmlDocument"),
        QStringLiteral("$xml.LoadXml((ConvertFrom-Data %1))").arg(dataLiteral(toastXml(sender, message))),
        QStringLiteral("$toast = [Windows.UI.Notifications.ToastNotification]::new($xml)"),
        QStringLiteral("$global:mdToastDone = $false; $global:mdToastReply = ''"),
        QStringLiteral("Register-ObjectEvent -InputObject $toast -EventName Activated -Action {"
                       " try { $v = $Event.SourceArgs[1].UserInput['reply']; if ($v) { $global:mdToastReply "
                       "= [string]$v } } catch {};"
                       " $global:mdToastDone = $true } | Out-Null"),
        QStringLiteral("Register-ObjectEvent -InputObject $toast -EventName Dismissed -Action { "
                       "$global:mdToastDone = $true } | Out-Null"),
        QStringLiteral("Register-ObjectEvent -InputObject $toast -EventName Failed -Action { "
                       "$global:mdToastDone = $true } | Out-Null"),
        QStringLiteral("try { "
                       "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier($appId)."
                       "Show($toast) } catch { exit }"),
        QStringLiteral(
            "for ($i = 0; $i -lt 120 -and -not $global:mdToastDone; $i++) { Start-Sleep -Milliseconds 250 }"),
        QStringLiteral("if ($global:mdToastReply -ne '') {"),
        QStringLiteral("  @{ senderDeviceId = $deviceId; reply = $global:mdToastReply } | ConvertTo-Json | "
                       "Out-File -FilePath $replyPath -Encoding utf8"),
        QStringLiteral("}"),
    }
        .join(u'\n');
}

// The script must come last, because PowerShell takes everything after -Command as the command's
// text. -NoProfile keeps the user's profile scripts from running first.
QStringList shellArguments(const QString &script) {
    return {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
            QStringLiteral("Hidden"),     QStringLiteral("-Command"),        script};
}

// One empty result covers every case without a reply: no bytes, broken JSON, a missing key, a
// value that is not a string, or only spaces. A reply of " ok " comes back as "ok".
QString replyFrom(const QByteArray &fileText) {
    QByteArray text = fileText;
    if (text.startsWith("\xEF\xBB\xBF")) // PowerShell's UTF-8 writes a byte-order mark
        text.remove(0, 3);
    // Malformed or empty input gives a null document, which fails the object check just as a JSON
    // array does.
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return {};
    const QJsonValue reply = doc.object().value(QStringLiteral("reply"));
    return reply.isString() ? reply.toString().trimmed() : QString();
}

} // namespace ToastScript
