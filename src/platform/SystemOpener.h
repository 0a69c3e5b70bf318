#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

/// @brief Hands an address or a file to the system: the browser, the mail program, the telephone
/// handler, the PDF viewer. Tests install a recorder instead.
class SystemOpener : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~SystemOpener() override;

    /// The installed opener, or the system's own.
    static SystemOpener &current();
    /// Makes this the current opener (nullptr: the system's again).
    static void install(SystemOpener *opener);

    /// Whether the system has a program for this address (for a file: for its type).
    virtual QCoro::Task<bool> canOpen(QUrl url);
    /// Opens it; false when the system could not.
    virtual bool open(const QUrl &url);
};
