#include "ui/GlowCircle.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

GlowCircle::GlowCircle(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &GlowCircle::changed, this, [this] { update(); });
}

void GlowCircle::paint(QPainter *painter) {
    // A blur radius B is a Gaussian of sigma B/2 (the usual CSS/Flutter reading); the shadow's edge
    // sits at circle radius + spread and fades over about two sigmas on each side.
    const qreal edge = m_circleRadius + m_spread;
    const qreal sigma = std::max<qreal>(0.5, m_blurRadius / 2.0);
    const qreal outer = edge + 2.0 * sigma;
    const QPointF centre(width() / 2.0, height() / 2.0);
    QRadialGradient gradient(centre, outer);
    constexpr int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        const qreal r = outer * i / steps;
        // Coverage of a blurred disc edge: 1 inside, an erf fall-off across the edge.
        const qreal coverage = 0.5 * std::erfc((r - edge) / (sigma * std::sqrt(2.0)));
        QColor c = m_color;
        c.setAlphaF(static_cast<float>(m_color.alphaF() * coverage));
        gradient.setColorAt(static_cast<qreal>(i) / steps, c);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, outer, outer);
}

// A glow that is hidden, or fainter than half a step of 8-bit colour, changes no pixel: it is painted
// when it shows. A pulse fades one in from nothing, and the first frame should not pay for that.
QSGNode *GlowCircle::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) {
    if (!shown()) {
        m_paintPending = true;
        return oldNode;
    }
    m_paintPending = false;
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void GlowCircle::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickPaintedItem::itemChange(change, value);
    if (m_paintPending && (change == ItemVisibleHasChanged || change == ItemOpacityHasChanged) && shown())
        update();
}

#define MD_SETTER(Name, member, Type)                                                                        \
    void GlowCircle::Name(Type v) {                                                                          \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        Q_EMIT changed();                                                                                    \
    }
MD_SETTER(setColor, m_color, const QColor &)
MD_SETTER(setCircleRadius, m_circleRadius, qreal)
MD_SETTER(setBlurRadius, m_blurRadius, qreal)
MD_SETTER(setSpread, m_spread, qreal)
#undef MD_SETTER
