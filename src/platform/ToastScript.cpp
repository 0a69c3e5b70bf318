/*
 * Builds the text of a PowerShell script that shows a chat toast, and reads back the reply file
 * such a script writes. toastScript wraps the XML from toastXml in script lines, and
 * shellArguments turns the finished script into a command line. The caller passes the path from
 * replyFilePath into toastScript and later gives that file's bytes to replyFrom. The functions
 * keep no state and start no process themselves. Each value is escaped for the place it lands in,
 * once for XML or once for a PowerShell string.
 */
#include "platform/ToastScript.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace ToastScript {

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b & c"
// becomes "a&lt;b &amp; c". Calling it twice on the same text would escape those ampersands too.
QString xmlEscape(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// Each quote character is doubled with itself, so O'Brien becomes 'O''Brien' and a typographic
// quote keeps its shape. The passes do not disturb one another, because each inserts only the
// character it looks for.
QString quoted(const QString &value) {
    QString inner = value;
    // PowerShell also closes a single-quoted string at the typographic single quotes.
    for (const QChar q : {QChar(u'\''), QChar(0x2018), QChar(0x2019), QChar(0x201A), QChar(0x201B)})
        inner.replace(q, QString(q) + q);
    return u'\'' + inner + u'\'';
}

// Works on UTF-16 units and keeps the length, so "a:b/c" becomes "a_b_c" and an emoji becomes two
// underscores. The original id cannot be recovered from the result, which is why the script writes
// the unchanged id into the JSON.
QString safeDeviceId(const QString &deviceId) {
    QString out = deviceId;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!kept)
            c = u'_';
    }
    return out;
}

QString replyFilePath(const QString &tempFolder, const QString &deviceId) {
    QString path = tempFolder + QStringLiteral("\\md_chat_reply_") + safeDeviceId(deviceId) + QStringLiteral(".json");
    // One pass can leave a pair behind: three backslashes become two, and only the next pass makes
    // them one. A temp folder of "C:\Temp\" and the device "a:b" give
    // "C:\Temp\md_chat_reply_a_b.json".
    while (path.contains(QLatin1String("\\\\")))
        path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return path;
}

QString shortcutPath(const QString &appData) {
    return appData + QStringLiteral("\\Microsoft\\Windows\\Start Menu\\Programs\\Mendora Client.lnk");
}

QString toastXml(const QString &sender, const QString &message) {
    // Both texts go into a single arg() call, which fills the two places at once. With chained
    // calls, a sender named "%2" would be replaced by the message.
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

QString toastScript(const QString &sender, const QString &message, const QString &deviceId, const QString &replyPath) {
    // The XML goes into a single-quoted here-string: PowerShell expands nothing in it, and only a
    // line starting with '@ ends it; escaped XML holds no single quote, so no text can end it.
    QString xml = toastXml(sender, message);
    // The list is joined with line feeds because the here-string depends on line breaks: its
    // opening mark must end a line and its closing mark must start one. A failure to show the
    // toast exits before the wait, so no file is written. The wait is bounded by 120 steps of 250
    // ms, which is 30 s.
    return QStringList{
        QStringLiteral("$ErrorActionPreference = 'SilentlyContinue'"),
        QStringLiteral("[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, "
                       "ContentType = WindowsRuntime] | Out-Null"),
        QStringLiteral("[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, "
                       "ContentType = WindowsRuntime] | Out-Null"),
        QStringLiteral("$appId = %1").arg(quoted(QString::fromLatin1(kAppId))),
        QStringLiteral("$xml = New-Object Windows.Data.Xml.Dom.XmlDocument"),
        QStringLiteral("$xml.LoadXml(@'"),
        xml,
        QStringLiteral("'@)"),
        QStringLiteral("$toast = [Windows.UI.Notifications.ToastNotification]::new($xml)"),
        QStringLiteral("$script:done = $false; $script:reply = ''"),
        QStringLiteral("Register-ObjectEvent -InputObject $toast -EventName Activated -Action {"
                       " try { $v = $Event.SourceArgs[1].UserInput['reply']; if ($v) { $script:reply = [string]$v } } catch {}"
                       " $script:done = $true } | Out-Null"),
        QStringLiteral("Register-ObjectEvent -InputObject $toast -EventName Dismissed -Action { $script:done = $true } | Out-Null"),
        QStringLiteral("Register-ObjectEvent -InputObject $toast -EventName Failed -Action { $script:done = $true } | Out-Null"),
        QStringLiteral("try { [Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier($appId).Show($toast) } catch { exit }"),
        QStringLiteral("for ($i = 0; $i -lt 120 -and -not $script:done; $i++) { Start-Sleep -Milliseconds 250 }"),
        QStringLiteral("if ($script:reply -ne '') {"),
        QStringLiteral("  @{ senderDeviceId = %1; reply = $script:reply } | ConvertTo-Json | "
                       "Out-File -FilePath %2 -Encoding utf8")
            .arg(quoted(deviceId), quoted(replyPath)),
        QStringLiteral("}"),
    }.join(u'\n');
}

QStringList shellArguments(const QString &script) {
    // -Command takes everything after it as the command, so the script must stay the last
    // argument. -NoProfile keeps the user's profile scripts from running first.
    return {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
            QStringLiteral("Hidden"), QStringLiteral("-Command"), script};
}

QString replyFrom(const QByteArray &fileText) {
    QByteArray text = fileText;
    if (text.startsWith("\xEF\xBB\xBF")) // PowerShell's UTF-8 writes a byte-order mark
        text.remove(0, 3);
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    // Text that does not parse gives a null document, which is no object either, so broken JSON
    // and a JSON array both end here.
    if (!doc.isObject())
        return {};
    const QJsonValue reply = doc.object().value(QStringLiteral("reply"));
    // A missing key or a number gives an empty string, and so does a reply of blanks only; callers
    // cannot tell these cases apart.
    return reply.isString() ? reply.toString().trimmed() : QString();
}

} // namespace ToastScript
