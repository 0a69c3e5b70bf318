#include "ui/ShadowRect.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

ShadowRect::ShadowRect(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ShadowRect::paint(QPainter *painter) {
    // The item is the rectangle grown by the shadow's reach on every side (see the QML wrapper);
    // a blur B is drawn as rings fading out over B, in steps small enough to look smooth.
    const qreal reach = m_spread + m_blurRadius;
    const QRectF core = QRectF(0, 0, width(), height()).adjusted(reach, reach, -reach, -reach);
    painter->setPen(Qt::NoPen);
    const int steps = std::max(1, int(std::ceil(m_blurRadius / 1.5)));
    for (int i = steps; i >= 0; --i) {
        const qreal grow = m_spread + m_blurRadius * i / steps;
        // Each ring adds a slice of the colour; together they fall from full at the edge to none.
        const qreal strength = 1.0 / (steps + 1);
        QColor c = m_color;
        c.setAlphaF(static_cast<float>(m_color.alphaF() * strength * 1.6));
        painter->setBrush(c);
        painter->drawRoundedRect(core.adjusted(-grow, -grow, grow, grow), m_radius + grow, m_radius + grow);
    }
}

#define MD_SETTER(Name, member, Type, Signal)                                                                \
    void ShadowRect::Name(Type v) {                                                                          \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        update();                                                                                            \
        Q_EMIT Signal();                                                                                     \
    }
MD_SETTER(setColor, m_color, const QColor &, colorChanged)
MD_SETTER(setRadius, m_radius, qreal, radiusChanged)
MD_SETTER(setBlurRadius, m_blurRadius, qreal, blurRadiusChanged)
MD_SETTER(setSpread, m_spread, qreal, spreadChanged)
#undef MD_SETTER
