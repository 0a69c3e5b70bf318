// A library opened on first use: its functions typed by their own declarations, and a missing
// library or function reported instead of crashing the caller.
#include "platform/LazyLibrary.h"

#include <QtTest>

#include <cmath>

using Cosine = double (*)(double);

class LazyLibraryTest : public QObject {
    Q_OBJECT

  private slots:
    void callsTheFunctionItFinds() {
        LazyLibrary libm(QStringLiteral("libm.so.6"));
        Cosine cosine = nullptr;
        QVERIFY(libm.resolve(cosine, "cos"));
        QCOMPARE(cosine(0.5), std::cos(0.5));
        QVERIFY(libm.error().isEmpty());
    }

    void reportsWhatIsMissing_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("symbol");
        QTest::newRow("no such function")
            << QStringLiteral("libm.so.6") << QByteArray("mendora_no_such_function");
        QTest::newRow("no such library")
            << QStringLiteral("libmendora-no-such-library.so.9") << QByteArray("cos");
    }

    void reportsWhatIsMissing() {
        QFETCH(QString, library);
        QFETCH(QByteArray, symbol);
        LazyLibrary lib(library);
        Cosine function = [](double) { return 1.0; };
        QVERIFY(!lib.resolve(function, symbol.constData()));
        QVERIFY(function == nullptr);
        QVERIFY2(!lib.error().isEmpty(), "a failed lookup says why");
        QVERIFY2(lib.error().contains(library) || lib.error().contains(QLatin1String(symbol)),
                 qPrintable(lib.error()));
        // The first failure is the one reported; a later lookup that succeeds does not hide it.
        const QString first = lib.error();
        Cosine other = nullptr;
        lib.resolve(other, "cos");
        QCOMPARE(lib.error(), first);
    }
};

QTEST_GUILESS_MAIN(LazyLibraryTest)
#include "LazyLibraryTest.moc"
