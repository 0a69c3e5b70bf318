#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/// @brief Help / User Guide: the bundled manual, the online manual and the maker's support
/// contacts, each handed to the system to open.
class HelpController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// What the support rows show: the addresses without "mailto:" or "tel:".
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString phone READ phone CONSTANT)
    Q_PROPERTY(QString website READ website CONSTANT)
    /// The quick start's steps, in order; the manual's "Quick start" gives the same ones.
    Q_PROPERTY(QStringList quickStart READ quickStart CONSTANT)

  public:
    static inline const QString kManualResource = QStringLiteral(":/assets/Mendora_User_Manual_v2.0.0.pdf");
    static inline const QString kManualFileName = QStringLiteral("Mendora_User_Manual.pdf");

    using QObject::QObject;

    [[nodiscard]] static QString email();
    [[nodiscard]] static QString phone();
    [[nodiscard]] static QString website();
    [[nodiscard]] static QStringList quickStart();
    [[nodiscard]] static QUrl onlineManualUrl();
    [[nodiscard]] static QUrl emailUrl();
    [[nodiscard]] static QUrl phoneUrl();
    [[nodiscard]] static QUrl websiteUrl();

    /// "online", "email", "phone" or "website".
    Q_INVOKABLE void openLink(const QString &which);
    /// "Open User Manual (PDF)".
    Q_INVOKABLE void openPdf();
    /// The screen has closed: a failure found later shows nothing.
    Q_INVOKABLE void close() { m_open = false; }

    QCoro::Task<> openUrl(QUrl url);

  Q_SIGNALS:
    void snack(const QString &text, const QColor &color, int durationMs);
    /// An open has done all it does (opened, or found it could not).
    void finished();

  private:
    QCoro::Task<> _openPdf();
    bool m_open = true;
};
