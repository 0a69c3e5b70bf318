#pragma once

#include <QString>

/// @brief The PowerShell script behind a Windows chat toast with a reply box, which hands a reply
/// back through a small JSON file, and the names around it (the Start-menu shortcut that carries the
/// application id is written natively, by platform/win). Every value is inserted so that neither PowerShell nor the toast XML can read
/// it as code: texts for the XML are XML-escaped and go into a single-quoted here-string; paths and
/// the device id go into single-quoted strings with their quotes doubled. Portable, so it is built
/// and tested everywhere; only Windows runs the scripts.
namespace ToastScript {

inline constexpr const char *kAppId = "Mendora.Client";

/// The five predefined XML entities in place of & < > " '.
QString xmlEscape(const QString &text);
/// A single-quoted PowerShell string: nothing inside it is expanded; a quote is doubled.
QString quoted(const QString &value);
/// Letters, digits, "-" and "_" kept; every other character becomes "_".
QString safeDeviceId(const QString &deviceId);
/// "{temp}\md_chat_reply_{device}.json", with any doubled backslash reduced to one.
QString replyFilePath(const QString &tempFolder, const QString &deviceId);
/// "{appData}\Microsoft\Windows\Start Menu\Programs\Mendora Client.lnk".
QString shortcutPath(const QString &appData);

/// The toast's XML: "[Mendora] {sender}", the message, the reply box, Reply and Dismiss.
QString toastXml(const QString &sender, const QString &message);
/// Shows the toast, waits up to 30 s for the user, and writes a non-empty reply to the reply file.
QString toastScript(const QString &sender, const QString &message, const QString &deviceId,
                    const QString &replyPath);
/// The arguments that start PowerShell hidden with a script.
QStringList shellArguments(const QString &script);

/// The trimmed reply a reply file holds ("" when none or unreadable).
QString replyFrom(const QByteArray &fileText);

} // namespace ToastScript
