// Outside text is text on the real screens: a room's note and name, an update offer's notes, a chat
// line, a colleague's name (in the chat and in sign-in's list) set by someone on the network, and a
// patient's name and the database's error from the bridge, each holding markup with an <img> address,
// are drawn as the characters they are, and nothing asks that address for a picture.
#include "FakeHttpServer.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "net/HttpClient.h"
#include "net/WireReaders.h"
#include "ui/ThemeService.h"

#include <QCoroTask>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

/// Stands where the <img> addresses point: notes every connection and its request line, and never
/// answers (a picture that never comes cannot hide a second request behind a cached one).
class ImageTrap : public QObject {
  public:
    ImageTrap() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const qsizetype at = m_lines.size();
                m_lines.append(QByteArray());
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket, at] { m_lines[at] += socket->readAll(); });
            }
        });
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    /// The first line of each connection's request ("GET /leak HTTP/1.1"), empty while none came.
    [[nodiscard]] QList<QByteArray> requests() const {
        QList<QByteArray> out;
        for (const QByteArray &bytes : m_lines)
            out << bytes.left(bytes.indexOf("\r\n"));
        return out;
    }

  private:
    QTcpServer m_server;
    QList<QByteArray> m_lines;
};

} // namespace

class OutsideTextViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;
    std::unique_ptr<FakeHttpServer> fake;

    QString text(const char *name) {
        return item(name) ? item(name)->property("text").toString() : QString();
    }

    /// Outside text as someone on the network may set it. A room's name holds 40 characters, so
    /// its picture's address is written short (127.1 is 127.0.0.1) and has no path.
    static QString markup(quint16 port, bool short40) {
        return short40 ? QStringLiteral("<b>x</b><img src=\"http://127.1:%1\">").arg(port)
                       : QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/leak\">").arg(port);
    }

    /// Every visible text item of the window (popups included) whose text holds this.
    QList<QQuickItem *> showing(const QString &value) {
        QList<QQuickItem *> out;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if ((i->inherits("QQuickText") || i->inherits("QQuickTextEdit")) && i->isVisible() &&
                i->property("text").toString().contains(value))
                out << i;
        return out;
    }

    /// Whether the item lays its text out as the characters they are: as wide as the font draws the
    /// longest line. As markup, "<b>x</b><img …>" would be one letter and a picture.
    static bool drawnAsText(QQuickItem *item) {
        const QFontMetricsF metrics(item->property("font").value<QFont>());
        qreal widest = 0;
        for (const QString &line : item->property("text").toString().split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const qreal laidOut = item->implicitWidth() - item->property("leftPadding").toReal() -
                              item->property("rightPadding").toReal();
        return widest > 0 && laidOut >= widest * 0.95;
    }

    /// Draws the text as Qt draws it by default (AutoText), in a Text item of the window's engine.
    QQuickItem *drawRich(const QString &text) {
        QQmlComponent component(&harness.engine());
        component.setData("import QtQuick\nText { color: \"white\" }",
                          QUrl(QStringLiteral("qrc:/test/Rich.qml")));
        auto *rich = qobject_cast<QQuickItem *>(component.create());
        if (!rich) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        rich->setParent(window);
        rich->setParentItem(window->contentItem());
        rich->setProperty("text", text);
        return rich;
    }
    /// The same kind of markup drawn rich after the screen: once its picture's request reaches the
    /// trap, any request the screen made earlier has reached it too.
    QQuickItem *drawCanary(quint16 port) {
        return drawRich(QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/canary\">").arg(port));
    }

    HttpResponse call(const QByteArray &method, const QString &path, const Json &body,
                      QList<QPair<QByteArray, QByteArray>> headers = {}) {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(server->baseUrl() + path);
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.headers = headers;
        if (!body.is_null())
            request.body = QByteArray::fromStdString(body.dump());
        return QCoro::waitFor(HttpClient::instance().send(std::move(request)));
    }
    /// Signs a member of the demo practice in, as their own computer does: their session and id.
    QPair<QByteArray, qint64> signIn(const char *username, const char *pin) {
        const HttpResponse answer =
            call("POST", QStringLiteral("/users/login"), Json{{"username", username}, {"pin", pin}});
        if (answer.status != 200)
            return {};
        const Json json = Json::parse(answer.body.toStdString());
        return {QByteArray::fromStdString(json.at("token").get<std::string>()), json.at("id").get<qint64>()};
    }
    qint64 roomId(const QString &name) {
        const Json rooms = Json::parse(call("GET", QStringLiteral("/rooms"), Json()).body.toStdString());
        for (const Json &room : rooms)
            if (QString::fromStdString(room.at("name").get<std::string>()) == name)
                return room.at("id").get<qint64>();
        return 0;
    }
    QList<QPair<QByteArray, QByteArray>> admin() {
        return {{"X-MD-Admin", server->server().adminToken().toLatin1()}};
    }

    /// The main window with a live board on the demo practice, signed in as Maria at the front desk.
    void openBoard() {
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        const auto [token, id] = signIn("maria", "3333");
        QVERIFY(!token.isEmpty());
        Preferences::instance().setString(PrefKeys::username, QStringLiteral("maria"));
        Preferences::instance().setInt(PrefKeys::userId, int(id));
        Preferences::instance().setString(PrefKeys::roomName, QStringLiteral("Front Desk"));
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QString::fromLatin1(token)));
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QTRY_VERIFY(item("gridBoard") && item("gridBoard")->isVisible());
    }
    QQuickItem *everyone() {
        for (QQuickItem *tile : ViewHarness::allVisible(window, QStringLiteral("conversationTile")))
            if (tile->property("displayName").toString() == u"Everyone")
                return tile;
        return nullptr;
    }
    void openChat() {
        ViewHarness::click(item("staffChatButton"));
        QTRY_VERIFY(item("chatScreen") && item("chatScreen")->isVisible());
    }
    /// The OpenDental Bridge screen of a dashboard whose server gives these bridge answers.
    void openBridge(const Json &status, const Json &today) {
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-9")));
        fake = std::make_unique<FakeHttpServer>();
        fake->route("GET /od_bridge/status", 200, QByteArray::fromStdString(status.dump()));
        fake->route("GET /od_bridge/today", 200, QByteArray::fromStdString(today.dump()));
        window = harness.openDashboard(fake->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("openDentalButton"));
        QTRY_VERIFY(item("openDentalScreen") && item("openDentalScreen")->isVisible());
    }
    static Json connectedStatus() {
        return Json{{"configured", true}, {"db_connected", true},     {"db_error", ""},
                    {"host", "10.0.0.5"}, {"database", "opendental"}, {"operatory_map", Json{{"3", "Op 1"}}}};
    }
    static Json scheduleWith(const QString &patient) {
        return Json{{"date", "2026-03-02"},
                    {"appointments", Json::array({Json{{"apt_num", 11},
                                                       {"operatory_num", 3},
                                                       {"room_name", "Op 1"},
                                                       {"status", "In Chair"},
                                                       {"status_code", 2},
                                                       {"apt_datetime", "2026-03-02T13:30:00"},
                                                       {"patient_name", patient.toStdString()},
                                                       {"provider", "DOC1"},
                                                       {"procedure", "Prophy"}}})}};
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
    }
    void cleanup() {
        delete window;
        window = nullptr;
        server.reset();
        fake.reset();
    }

    // What the cases below rely on: markup drawn by Qt's default asks the trap for its picture and
    // is laid out as one letter and a picture; the same value as plain text is laid out whole.
    void theChecksTellTextFromMarkup() {
        ImageTrap trap;
        window = harness.loadWindow(QStringLiteral(R"(
import QtQuick
Window {
    color: "black"
    Column {
        Text { objectName: "plain"; width: 60; elide: Text.ElideRight; textFormat: Text.PlainText; color: "white" }
        Text { objectName: "wrapped"; width: 60; wrapMode: Text.Wrap; textFormat: Text.PlainText; color: "white" }
    }
}
)")
                                        .toUtf8());
        QVERIFY(window);
        const QString value = markup(trap.port(), false);
        item("plain")->setProperty("text", value);
        item("wrapped")->setProperty("text", value);
        QVERIFY(drawnAsText(item("plain")));
        QVERIFY(drawnAsText(item("wrapped")));
        // Both forms of the markup, drawn rich, ask for their picture.
        QQuickItem *rich = drawRich(value);
        QVERIFY(rich);
        QTRY_COMPARE(trap.requests(), QList<QByteArray>{"GET /leak HTTP/1.1"});
        QVERIFY(!drawnAsText(rich));
        QVERIFY(drawRich(markup(trap.port(), true)));
        QTRY_COMPARE(trap.requests(), (QList<QByteArray>{"GET /leak HTTP/1.1", "GET / HTTP/1.1"}));
    }

    void outsideTextIsDrawnAsText_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("short40");
        QTest::newRow("room note") << QStringLiteral("note") << false;
        QTest::newRow("room name") << QStringLiteral("room") << true;
        QTest::newRow("update offer notes") << QStringLiteral("offer") << false;
        QTest::newRow("chat line") << QStringLiteral("chat") << false;
        QTest::newRow("colleague's name") << QStringLiteral("colleague") << false;
        QTest::newRow("sign-in's list of names") << QStringLiteral("signIn") << false;
        QTest::newRow("patient name") << QStringLiteral("patient") << false;
        QTest::newRow("bridge error") << QStringLiteral("bridgeError") << false;
    }
    void outsideTextIsDrawnAsText() {
        QFETCH(QString, where);
        QFETCH(bool, short40);
        ImageTrap trap;
        const QString value = markup(trap.port(), short40);

        if (where == u"note") {
            openBoard();
            const qint64 op3 = roomId(QStringLiteral("Op 3"));
            QVERIFY(op3 > 0);
            const QByteArray other = signIn("drlee", "2222").first;
            QVERIFY(!other.isEmpty());
            const QString path = QStringLiteral("/rooms/%1/note?note=").arg(op3) +
                                 QString::fromLatin1(QUrl::toPercentEncoding(value));
            QCOMPARE(call("PUT", path, Json(), {{"X-MD-Session", other}}).status, 200);
        } else if (where == u"room") {
            openBoard();
            const qint64 op3 = roomId(QStringLiteral("Op 3"));
            QVERIFY(op3 > 0);
            QCOMPARE(call("PUT", QStringLiteral("/admin/rooms/%1").arg(op3),
                          Json{{"name", value.toStdString()}}, admin())
                         .status,
                     200);
        } else if (where == u"offer") {
            openBoard();
            QCOMPARE(call("POST", QStringLiteral("/admin/offer-update"),
                          Json{{"version", "7.6.0"}, {"notes", value.toStdString()}}, admin())
                         .status,
                     200);
        } else if (where == u"chat") {
            openBoard();
            openChat();
            QTRY_VERIFY(everyone());
            ViewHarness::click(everyone());
            QTRY_VERIFY(item("messageInput") && item("messageInput")->isVisible());
            const QByteArray other = signIn("drlee", "2222").first;
            QVERIFY(!other.isEmpty());
            QCOMPARE(call("POST", QStringLiteral("/chat/send"),
                          Json{{"message", value.toStdString()}, {"recipient_user_id", 0}},
                          {{"X-MD-Session", other}})
                         .status,
                     200);
        } else if (where == u"colleague") {
            openBoard();
            const auto [other, id] = signIn("drlee", "2222");
            QVERIFY(!other.isEmpty());
            QCOMPARE(call("PUT", QStringLiteral("/users/%1").arg(id),
                          Json{{"display_name", value.toStdString()}}, {{"X-MD-Session", other}})
                         .status,
                     200);
            openChat();
        } else if (where == u"signIn") {
            server = std::make_unique<InProcessServer>();
            QVERIFY2(server->started(), qPrintable(server->error()));
            const auto [other, id] = signIn("drlee", "2222");
            QVERIFY(!other.isEmpty());
            QCOMPARE(call("PUT", QStringLiteral("/users/%1").arg(id),
                          Json{{"display_name", value.toStdString()}}, {{"X-MD-Session", other}})
                         .status,
                     200);
            Preferences::instance().setString(QStringLiteral("server_url"), server->baseUrl());
            window = harness.openMainWindow();
            QVERIFY(window);
            QTRY_VERIFY(item("userDropDown") && item("userDropDown")->isVisible());
            ViewHarness::click(item("userDropDown"));
            QTRY_VERIFY(
                item("userDropDown")->property("popup").value<QObject *>()->property("opened").toBool());
        } else if (where == u"patient") {
            openBridge(connectedStatus(), scheduleWith(value));
        } else if (where == u"bridgeError") {
            Json status = connectedStatus();
            status["db_connected"] = false;
            status["db_error"] = value.toStdString();
            openBridge(status, scheduleWith(QStringLiteral("Ada Lovelace")));
        }
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY2(!showing(value).isEmpty(), qPrintable(where));
        QStringList drawnAsMarkup;
        for (QQuickItem *shown : showing(value)) {
            const QString what =
                QStringLiteral("%1 \"%2\"")
                    .arg(QString::fromLatin1(shown->metaObject()->className()), shown->objectName());
            if (!drawnAsText(shown))
                drawnAsMarkup << what;
            // A screen reader is given the characters too.
            if (QAccessibleInterface *iface = ViewHarness::accessible(shown))
                QVERIFY2(iface->text(QAccessible::Name).isEmpty() ||
                             iface->text(QAccessible::Name).contains(QStringLiteral("<b>x</b>")),
                         qPrintable(what + QStringLiteral(": ") + iface->text(QAccessible::Name)));
        }
        // Drawn and grabbed: every picture the screen's text asked for has been asked for by now.
        ViewHarness::saveScreenshot(window, QStringLiteral("outside_text_") + where);
        QVERIFY(drawCanary(trap.port()));
        QTRY_VERIFY(trap.requests().contains("GET /canary HTTP/1.1"));
        QList<QByteArray> asked = trap.requests();
        asked.removeOne("GET /canary HTTP/1.1");
        QVERIFY2(drawnAsMarkup.isEmpty() && asked.isEmpty(),
                 qPrintable(QStringLiteral("drawn as markup: %1; pictures asked for: %2")
                                .arg(drawnAsMarkup.join(u", "), QString::fromLatin1(asked.join(", ")))));
    }
};

MENDORA_TEST_MAIN(OutsideTextViewTest)
#include "OutsideTextViewTest.moc"
