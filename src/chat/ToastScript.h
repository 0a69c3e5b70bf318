#pragma once

#include "domain/ChatReplyTarget.h"

#include <QString>

/// @brief The PowerShell script behind a Windows chat toast with a reply box, which hands a reply
/// back through a small JSON file, and the names around it (the Start-menu shortcut that carries the
/// application id is written natively, by platform/win). No character of a value from outside — the
/// sender, the message, the device id, the paths — is ever PowerShell source: each reaches the script
/// as Base64 of its UTF-8, whose alphabet can end no string, and the script decodes it into a
/// variable. The toast's XML is built and escaped here and handed over the same way. Portable, so it
/// is built and tested everywhere; only Windows runs the scripts.
namespace ToastScript {

inline constexpr const char *kAppId = "Mendora.Client";

/// Text for the toast's XML: the five predefined entities in place of & < > " ', a carriage return
/// as a character reference (so the parser keeps it), and U+FFFD for what XML cannot hold at all
/// (NUL and the other control characters but tab and line feed, lone surrogates, U+FFFE, U+FFFF).
QString xmlEscape(const QString &text);
/// The Base64 of the text's UTF-8, as a single-quoted PowerShell string: '' for no text.
QString dataLiteral(const QString &text);
/// Letters, digits, "-" and "_" kept; every other character becomes "_".
QString safeDeviceId(const QString &deviceId);
/// "{temp}\md_chat_reply_{conversation}.json", with any doubled backslash reduced to one: one file per
/// conversation ("d_{device}", "u_{user id}" or "all"), so toasts of different conversations shown
/// at once never read each other's replies.
QString replyFilePath(const QString &tempFolder, const ChatReplyTarget &conversation);
/// "{appData}\Microsoft\Windows\Start Menu\Programs\Mendora Client.lnk".
QString shortcutPath(const QString &appData);

/// The toast's XML: "[Mendora] {sender}", the message, the reply box, Reply and Dismiss.
QString toastXml(const QString &sender, const QString &message);
/// Shows the toast, waits up to 30 s for the user, and writes a non-empty reply to the reply file.
/// Pure ASCII; every outside value in it is a dataLiteral.
QString toastScript(const QString &sender, const QString &message, const QString &deviceId,
                    const QString &replyPath);
/// The arguments that start PowerShell hidden with a script.
QStringList shellArguments(const QString &script);

/// The trimmed reply a reply file holds ("" when none or unreadable).
QString replyFrom(const QByteArray &fileText);

} // namespace ToastScript
