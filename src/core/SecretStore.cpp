/*
 * Reads, writes and removes secrets through asynchronous keychain jobs, with a map in memory for
 * values the credential store did not take. Each operation builds a job and awaits finish(), which
 * starts it and limits the wait to m_deadline. The map has priority on reading, so write and
 * remove must keep it in step with the store.
 */
#include "core/SecretStore.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace {
// Runs a started job to its end or to the deadline; returns its error, or OtherError on time-out.
QCoro::Task<QKeychain::Error> finish(QKeychain::Job *job, std::chrono::milliseconds deadline,
                                     QString *errorText) {
    QPointer<QKeychain::Job> guard(job);
    // A job normally deletes itself once finished; turning that off keeps it alive while its error
    // and text are read.
    job->setAutoDelete(false);
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, deadline);
    // The wait can end without an answer or with the job already destroyed, so the guard is
    // checked before the job is touched again.
    if (!done || !guard) {
        *errorText = QStringLiteral("no answer from the credential store");
        if (guard)
            guard->setAutoDelete(true); // it cleans up after itself should it answer later
        co_return QKeychain::OtherError;
    }
    const QKeychain::Error error = job->error();
    *errorText = job->errorString();
    // Deletion waits for the event loop, so read() can still take the text from the job right
    // after this returns.
    job->deleteLater();
    co_return error;
}
} // namespace

namespace {
QString &serviceName() {
    static QString name = QStringLiteral("Mendora");
    return name;
}
} // namespace

QString SecretStore::service() {
    return serviceName();
}

void SecretStore::setService(const QString &name) {
    serviceName() = name;
}

SecretStore &SecretStore::instance() {
    static SecretStore store;
    return store;
}

SecretStore::SecretStore(std::chrono::milliseconds deadline) : m_deadline(deadline) {}

// The key is taken by value because the coroutine suspends and the caller's string may be gone
// when it resumes.
QCoro::Task<QString> SecretStore::read(QString key) {
    // A value here comes from a write the store did not take, so it is newer than whatever the
    // store may hold.
    if (m_memory.contains(key))
        co_return m_memory.value(key);
    auto *job = new QKeychain::ReadPasswordJob(service());
    job->setInsecureFallback(false);
    job->setKey(key);
    QString errorText;
    const QKeychain::Error error = co_await finish(job, m_deadline, &errorText);
    if (error == QKeychain::NoError) {
        const QString value = job->textData();
        co_return value;
    }
    if (error != QKeychain::EntryNotFound)
        qDebug().noquote() << "SecretStore: cannot read" << key << "from the credential store:" << errorText;
    // A missing entry and a failed read both give an empty string; only the failure is logged.
    co_return QString();
}

QCoro::Task<> SecretStore::write(QString key, QString value) {
    auto *job = new QKeychain::WritePasswordJob(service());
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QString errorText;
    const QKeychain::Error error = co_await finish(job, m_deadline, &errorText);
    if (error == QKeychain::NoError) {
        // An older copy left in memory would hide the value just stored.
        m_memory.remove(key);
        co_return;
    }
    // No plain-text fallback: without a credential store the secret lasts for this run only.
    m_memory.insert(key, value);
    qDebug().noquote() << "SecretStore: no credential store answered (" + errorText + "); keeping" << key
                       << "in memory for this run only";
}

QCoro::Task<> SecretStore::remove(QString key) {
    // Done before the first wait, so the copy in memory goes even when the store gives no answer.
    m_memory.remove(key);
    auto *job = new QKeychain::DeletePasswordJob(service());
    job->setInsecureFallback(false);
    job->setKey(key);
    QString errorText;
    const QKeychain::Error error = co_await finish(job, m_deadline, &errorText);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qDebug().noquote() << "SecretStore: cannot remove" << key
                           << "from the credential store:" << errorText;
}
