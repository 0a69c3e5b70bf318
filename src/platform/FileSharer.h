#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

/// @brief Hands a file the program just wrote on to the user. Windows opens its share dialog
/// (platform/win/ShareFile). Linux has no share dialog: the file is shown selected in the file
/// manager (the freedesktop FileManager1 service on the session bus), or its folder is opened when
/// no file manager answers there. It also asks where to keep a copy, with
/// the platform's save dialog, and which file to read, with its open dialog. Tests install a recorder
/// instead.
class FileSharer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~FileSharer() override;

    /// The installed sharer, or the system's own.
    static FileSharer &current();
    /// Makes this the current sharer (nullptr: the system's again).
    static void install(FileSharer *sharer);

    /// Shares one file of this media type, with an accompanying text where the facility takes one.
    /// The error's text, or "" once the file has been handed on.
    virtual QCoro::Task<QString> share(QString path, QString mimeType, QString text);
    /// Asks the user where to save a file, offering the name and the filters ("PDF report (*.pdf)");
    /// the chosen path, or "" when the user cancelled.
    virtual QCoro::Task<QString> chooseSavePath(QString suggestedName, QStringList nameFilters);
    /// Asks the user for an existing file to read, with this title and these filters; its path, or ""
    /// when the user cancelled.
    virtual QCoro::Task<QString> chooseOpenPath(QString title, QStringList nameFilters);
};
