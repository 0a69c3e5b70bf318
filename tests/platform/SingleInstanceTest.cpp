/*
 * Runs the real client as separate processes and checks that one copy at a time keeps a window: a
 * second start raises the first and exits with code 0, and a killed copy does not block the next.
 * The tests follow each copy through its printed messages and its process state, which Client
 * gathers.
 */
#include "TestEnv.h"

#include <QProcess>

namespace {
// Searched for in the output as they stand, so they must match the client's messages letter for
// letter.
const QString kFirstFrame = QStringLiteral("Mendora: first frame of the server address screen");
const QString kRaised = QStringLiteral("Mendora: another copy was started; showing this window");
const QString kStopped = QStringLiteral("Mendora: another copy is running");

/// One copy of the real client, its diagnostic output collected.
struct Client {
    QProcess process;
    QString output;

    Client() {
        process.setProgram(QStringLiteral(MENDORA_CLIENT_BINARY));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process,
                         [this] { output += QString::fromLocal8Bit(process.readAll()); });
    }
    // A failed check returns from the test early; killing the copy here keeps it from running on
    // and being taken for the first copy by the next test.
    ~Client() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start() { process.start(); }
};
} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void secondCopyRaisesTheFirstAndExits() {
        Client first;
        first.start();
        // The second copy starts only once the first has drawn; started together, either could
        // become the one that stays.
        QTRY_VERIFY_WITH_TIMEOUT(first.output.contains(kFirstFrame), 20000);

        Client second;
        second.start();
        QVERIFY(second.process.waitForFinished(15000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY2(second.output.contains(kStopped), qPrintable(second.output));
        QVERIFY2(!second.output.contains(kFirstFrame), "the second copy drew a window");

        QTRY_VERIFY_WITH_TIMEOUT(first.output.contains(kRaised), 5000);
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    void aCopyThatDiedDoesNotBlockTheNextStart() {
        {
            Client crashed;
            crashed.start();
            QTRY_VERIFY_WITH_TIMEOUT(crashed.output.contains(kFirstFrame), 20000);
            crashed.process.kill(); // no clean-up: the lock file and socket stay behind
            // Waits until the process is really gone, or the next start could still meet a living
            // copy.
            QVERIFY(crashed.process.waitForFinished(5000));
        }
        Client next;
        next.start();
        QTRY_VERIFY_WITH_TIMEOUT(next.output.contains(kFirstFrame), 20000);
        QVERIFY(!next.output.contains(kStopped));
    }
};

MENDORA_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
