#pragma once

// A throw-away Open Dental database on the MariaDB that scripts/lib/test-session starts: a database of
// its own loaded with an Open Dental-shaped day (opendental-fixture.sql) and a user that may only
// SELECT its four tables, as a practice's bridge user. Header-only: the server's tests and the
// client's end-to-end tests both use it. Needs MENDORA_OD_FIXTURE and Qt SQL.

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

/// In the test function itself (QSKIP and QFAIL only leave the function they are written in): connects
/// as root, or fails under scripts/test and skips elsewhere.
#define OPENDENTAL_TEST_DB_CONNECT()                                                                         \
    do {                                                                                                     \
        const QString missing = OpenDentalTestDb::connectAdmin();                                            \
        if (!missing.isEmpty()) {                                                                            \
            if (qEnvironmentVariableIntValue("MENDORA_REQUIRE_REAL_PARTS") == 1)                             \
                QFAIL(qPrintable(missing));                                                                  \
            QSKIP(qPrintable(missing));                                                                      \
        }                                                                                                    \
    } while (false)

class OpenDentalTestDb {
  public:
    static inline const QString kAdmin = QStringLiteral("opendental-test-admin");

    /// Connects as root through the test session's socket; the reason when it cannot.
    static QString connectAdmin() {
        const QByteArray port = qgetenv("MENDORA_TEST_MYSQL_PORT");
        const QByteArray socket = qgetenv("MENDORA_TEST_MYSQL_SOCKET");
        if (port.isEmpty() || socket.isEmpty())
            return QStringLiteral(
                "no MariaDB: MENDORA_TEST_MYSQL_PORT and MENDORA_TEST_MYSQL_SOCKET are not set "
                "(scripts/lib/test-session starts it)");
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
            return QStringLiteral("Qt's MySQL driver is missing (libqt6sql6-mysql; run scripts/deps)");
        QSqlDatabase db = QSqlDatabase::contains(kAdmin)
                              ? QSqlDatabase::database(kAdmin, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), kAdmin);
        db.setHostName(QStringLiteral("localhost"));
        db.setUserName(QStringLiteral("root"));
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + QString::fromLocal8Bit(socket));
        return db.open() ? QString() : db.lastError().text();
    }
    static int port() { return qEnvironmentVariableIntValue("MENDORA_TEST_MYSQL_PORT"); }

    /// Runs one statement as root; false (with the server's words as a warning) when it fails.
    static bool admin(const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(kAdmin));
        if (q.exec(sql))
            return true;
        qWarning("%s: %s", qPrintable(sql.left(120)), qPrintable(q.lastError().text()));
        return false;
    }

    /// Makes the database, loads the day and makes its user.
    bool create() {
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_database = QStringLiteral("od_") + id;
        m_user = QStringLiteral("mendora_") + id;
        if (!admin(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(m_database)) ||
            !admin(QStringLiteral("USE %1").arg(m_database)))
            return false;
        QFile fixture(QStringLiteral(MENDORA_OD_FIXTURE));
        if (!fixture.open(QIODevice::ReadOnly))
            return false;
        QString statement;
        for (const QString &line : QString::fromUtf8(fixture.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            statement += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                if (!admin(statement))
                    return false;
                statement.clear();
            }
        }
        return createUser();
    }
    /// The user: SELECT on the four tables the bridge reads, as the server's README asks of a practice.
    bool createUser() {
        if (!admin(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(m_user, m_password)))
            return false;
        for (const char *table : {"appointment", "patient", "provider", "operatory"})
            if (!admin(QStringLiteral("GRANT SELECT ON %1.%2 TO '%3'@'%'")
                           .arg(m_database, QLatin1String(table), m_user)))
                return false;
        return true;
    }
    void drop() {
        if (m_database.isEmpty())
            return;
        admin(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(m_user));
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
        m_database.clear();
    }
    /// The database server's today.
    static QDate today() {
        QSqlQuery q(QSqlDatabase::database(kAdmin));
        return q.exec(QStringLiteral("SELECT CURDATE()")) && q.next() ? q.value(0).toDate() : QDate();
    }

    [[nodiscard]] const QString &database() const { return m_database; }
    [[nodiscard]] const QString &user() const { return m_user; }
    [[nodiscard]] const QString &password() const { return m_password; }

  private:
    QString m_database;
    QString m_user;
    QString m_password = QStringLiteral("Pw-9x!Bridge");
};
