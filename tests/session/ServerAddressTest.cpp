/*
 * Pins down what normalizeServerAddress() makes of an address as typed: blanks at both ends go,
 * then one trailing slash, the letters of a scheme are lowered, and the rest stays as it is. Each
 * row of normalize_data() holds an input and its expected result, and normalize() runs once for
 * each row.
 */
#include "session/ServerAddress.h"

#include "TestEnv.h"

class ServerAddressTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs this with normalize() by the _data suffix, and QFETCH finds the columns by the
    // names given here.
    void normalize_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("already clean") << "http://192.168.1.100:8000"
                                       << "http://192.168.1.100:8000";
        QTest::newRow("blanks around") << "  http://10.0.0.5:8000 \t"
                                       << "http://10.0.0.5:8000";
        QTest::newRow("one trailing slash") << "http://10.0.0.5:8000/"
                                            << "http://10.0.0.5:8000";
        QTest::newRow("blanks and slash") << " http://10.0.0.5:8000/  "
                                          << "http://10.0.0.5:8000";
        // Just one slash is taken, so normalizing this result a second time would change it again.
        QTest::newRow("two slashes keep one") << "http://10.0.0.5:8000//"
                                              << "http://10.0.0.5:8000/";
        QTest::newRow("no scheme kept as typed") << "192.168.1.5:8000"
                                                 << "192.168.1.5:8000";
        // An upper-case scheme would give the live channel no "ws://" address: it is lowered.
        QTest::newRow("scheme lowered, host keeps its letters") << "HTTP://Front-Desk:8000"
                                                                << "http://Front-Desk:8000";
        QTest::newRow("mixed-case secure scheme") << " HttpS://Pager.Example:443/ "
                                                  << "https://Pager.Example:443";
        QTest::newRow("no scheme, letters kept") << "Front-Desk:8000"
                                                 << "Front-Desk:8000";
        QTest::newRow("inner blank kept") << "http://front desk:8000"
                                          << "http://front desk:8000";
        // Shows the order of the steps: were the slash looked for before the blank is trimmed, it
        // would not be last and would stay.
        QTest::newRow("slash then blank") << "http://a:1/ "
                                          << "http://a:1";
        QTest::newRow("only blanks") << "   "
                                     << "";
        // Text that is not empty can still normalize to an empty address.
        QTest::newRow("only a slash") << "/"
                                      << "";
    }
    void normalize() {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QCOMPARE(normalizeServerAddress(typed), normalized);
    }
};

MENDORA_TEST_MAIN(ServerAddressTest)
#include "ServerAddressTest.moc"
