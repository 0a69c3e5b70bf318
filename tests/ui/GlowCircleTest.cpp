// A glow is painted when it shows: not while hidden or too faint to change a pixel, and then at
// once when it fades in or is shown.
#include "ui/GlowCircle.h"

#include "TestEnv.h"
#include "ViewHarness.h"

#include <QQuickItem>
#include <QSignalSpy>

namespace {
class CountingGlow : public GlowCircle {
  public:
    static inline int paints = 0;
    void paint(QPainter *painter) override {
        ++paints;
        GlowCircle::paint(painter);
    }
};
} // namespace

class GlowCircleTest : public QObject {
    Q_OBJECT
    ViewHarness harness;

    // One more frame drawn, so that a paint it would bring has happened.
    static bool nextFrame(QQuickWindow *window) {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        return swapped.wait(5000);
    }
    /// A white glow on black, starting out with `start` ("opacity: 0", "visible: false").
    std::unique_ptr<QQuickWindow> glowWindow(const QByteArray &start) {
        return std::unique_ptr<QQuickWindow>(harness.loadWindow(QByteArray(R"(
            import QtQuick
            import GlowTest
            Window {
                color: "black"
                CountingGlow {
                    objectName: "glow"
                    anchors.centerIn: parent
                    width: 120; height: 120
                    circleRadius: 30; spread: 4; blurRadius: 20
                    color: "white"
                    )") + start + R"(
                }
            })",
                                                                QSize(200, 200)));
    }
    static QColor centre(QQuickWindow *window) {
        return window->grabWindow().pixelColor(window->width() / 2, window->height() / 2);
    }

  private Q_SLOTS:
    void initTestCase() { qmlRegisterType<CountingGlow>("GlowTest", 1, 0, "CountingGlow"); }

    void paintedWhenItShows() {
        CountingGlow::paints = 0;
        std::unique_ptr<QQuickWindow> window = glowWindow("opacity: 0");
        QVERIFY(window);
        QQuickItem *glow = ViewHarness::find(window.get(), QStringLiteral("glow"));
        QVERIFY(glow);
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(CountingGlow::paints, 0);
        QCOMPARE(centre(window.get()), QColor(Qt::black));

        glow->setOpacity(GlowCircle::kFaintest / 2); // fading in, still below a pixel's step
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(CountingGlow::paints, 0);

        glow->setOpacity(1);
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(CountingGlow::paints, 1);
        QVERIFY(centre(window.get()).lightness() > 200);
        ViewHarness::saveScreenshot(window.get(), QStringLiteral("glow_circle"));

        // Hidden and shown again, and faded out and in: what was painted is shown again.
        glow->setVisible(false);
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(centre(window.get()), QColor(Qt::black));
        glow->setVisible(true);
        glow->setOpacity(0);
        glow->setOpacity(0.5);
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(CountingGlow::paints, 1);
        QVERIFY(centre(window.get()).lightness() > 100);
    }

    void hiddenFromTheStartIsPaintedWhenShown() {
        CountingGlow::paints = 0;
        std::unique_ptr<QQuickWindow> window = glowWindow("visible: false");
        QVERIFY(window);
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(CountingGlow::paints, 0);
        ViewHarness::find(window.get(), QStringLiteral("glow"))->setVisible(true);
        QVERIFY(nextFrame(window.get()));
        QCOMPARE(CountingGlow::paints, 1);
        QVERIFY(centre(window.get()).lightness() > 200);
    }
};

MENDORA_TEST_MAIN(GlowCircleTest)
#include "GlowCircleTest.moc"
