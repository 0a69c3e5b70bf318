/*
 * Paints one line of text through a gradient pen and keeps the item's implicit size equal to the
 * measured text. Each setter stores its value and emits changed, and the constructor's connection
 * answers with a new measurement and a repaint. Measuring and painting both build their font in
 * font(), so the size reserved and the glyphs drawn agree.
 */
#include "ui/GradientText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

GradientText::GradientText(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // While QML is still assigning the initial properties, relayout() returns early here;
    // componentComplete() makes the first measurement.
    connect(this, &GradientText::changed, this, [this] {
        relayout();
        update();
    });
}

void GradientText::componentComplete() {
    // The base call must come first: it marks the item complete, and relayout() does nothing until
    // then.
    QQuickPaintedItem::componentComplete();
    relayout();
}

QFont GradientText::font() const {
    QFont f(QStringLiteral("Roboto"));
    f.setPixelSize(m_pixelSize);
    f.setBold(m_bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    return f;
}

void GradientText::relayout() {
    // Measured once all its properties are set: each font measured on the way (the default size,
    // then the size, then bold) would be loaded for nothing.
    if (!isComponentComplete())
        return;
    const QFontMetricsF metrics(font());
    setImplicitSize(metrics.horizontalAdvance(m_text), metrics.height());
}

void GradientText::paint(QPainter *painter) {
    const QFont f = font();
    const QFontMetricsF metrics(f);
    // The gradient spans the item, not the text: text 100 wide in an item stretched to 200 reaches
    // only the halfway colour.
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    painter->setFont(f);
    // Text takes its colour from the pen, so the gradient goes in as the pen's brush.
    painter->setPen(QPen(QBrush(gradient), 1));
    // drawText places the baseline, so moving down by the ascent puts the top of the line at y =
    // 0.
    painter->drawText(QPointF(0, metrics.ascent()), m_text);
}

// An equal value returns before the signal, which spares a measurement and a repaint and stops
// two-way bindings from looping.
#define MD_SETTER(Name, member, Type)                                                                        \
    void GradientText::Name(Type v) {                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        Q_EMIT changed();                                                                                    \
    }
MD_SETTER(setText, m_text, const QString &)
MD_SETTER(setStartColor, m_start, const QColor &)
MD_SETTER(setEndColor, m_end, const QColor &)
MD_SETTER(setPixelSize, m_pixelSize, int)
MD_SETTER(setBold, m_bold, bool)
MD_SETTER(setLetterSpacing, m_letterSpacing, qreal)
#undef MD_SETTER
