// The gradient title measures itself with the font all its properties give, and follows changes.
#include "TestEnv.h"
#include "ViewHarness.h"

#include <QFontMetricsF>
#include <QQuickItem>

// Compares the item's implicit width with one worked out here from the same font settings. The
// comparisons follow each property change directly, without waiting, so the item must measure
// itself again at once.
class GradientTextTest : public QObject {
    Q_OBJECT
    ViewHarness harness;

    // The expected width, computed without the item. The family must be the one the item uses, and
    // the spacing is in pixels, not a percentage.
    static qreal advance(const QString &text, int pixelSize, bool bold, qreal spacing) {
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        return QFontMetricsF(font).horizontalAdvance(text);
    }

  private Q_SLOTS:
    void sizeFollowsTheFont() {
        std::unique_ptr<QQuickWindow> window(harness.loadWindow(R"(
            import QtQuick
            import Mendora.Ui
            Window {
                color: "black"
                GradientText {
                    objectName: "title"
                    text: "Mendora"; pixelSize: 34; bold: true; letterSpacing: 2
                    startColor: "silver"; endColor: "gray"
                }
            })",
                                                                QSize(300, 100)));
        QVERIFY(window);
        QQuickItem *title = ViewHarness::find(window.get(), QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->implicitWidth(), advance(QStringLiteral("Mendora"), 34, true, 2));
        const qreal bold = title->implicitWidth();
        // Without this the comparison above would also hold if bold made no difference to the
        // font's widths.
        QVERIFY(bold > advance(QStringLiteral("Mendora"), 34, false, 2)); // bold is wider

        title->setProperty("pixelSize", 17);
        QCOMPARE(title->implicitWidth(), advance(QStringLiteral("Mendora"), 17, true, 2));
        title->setProperty("text", QStringLiteral("Mendora Paging"));
        QCOMPARE(title->implicitWidth(), advance(QStringLiteral("Mendora Paging"), 17, true, 2));
        const qreal before = title->implicitWidth();
        // Colours play no part in measuring, so the width must stay exactly as it was.
        title->setProperty("startColor", QColor(Qt::red));
        QCOMPARE(title->implicitWidth(), before);
        ViewHarness::saveScreenshot(window.get(), QStringLiteral("gradient_text"));
    }
};

MENDORA_TEST_MAIN(GradientTextTest)
#include "GradientTextTest.moc"
