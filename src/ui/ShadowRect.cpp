#include "ui/ShadowRect.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGNinePatchNode>

#include <cmath>

ShadowRect::ShadowRect(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void ShadowRect::paintRings(QPainter &painter, QSizeF size) const {
    // The item is the rectangle grown by the shadow's reach on every side (see the QML wrapper);
    // a blur B is drawn as rings fading out over B, in steps small enough to look smooth.
    const qreal reach = m_spread + m_blurRadius;
    const QRectF core = QRectF(QPointF(0, 0), size).adjusted(reach, reach, -reach, -reach);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int steps = std::max(1, int(std::ceil(m_blurRadius / 1.5)));
    for (int i = steps; i >= 0; --i) {
        const qreal grow = m_spread + m_blurRadius * i / steps;
        // Each ring adds a slice of the colour; together they fall from full at the edge to none.
        const qreal strength = 1.0 / (steps + 1);
        QColor c = m_color;
        c.setAlphaF(static_cast<float>(m_color.alphaF() * strength * 1.6));
        painter.setBrush(c);
        painter.drawRoundedRect(core.adjusted(-grow, -grow, grow, grow), m_radius + grow, m_radius + grow);
    }
}

QSizeF ShadowRect::patchSize(QSizeF box) const {
    // Every ring's corner lies within reach + radius of the item's edge; between the corners the
    // rings run straight, so two pixels of that stretch to any length unchanged.
    const qreal corner = std::ceil(m_spread + m_blurRadius + std::max<qreal>(m_radius, 0));
    const qreal least = 2 * corner + 2;
    return {box.width() > least && !m_whole ? least : std::ceil(box.width()),
            box.height() > least && !m_whole ? least : std::ceil(box.height())};
}

ShadowRect::Patch ShadowRect::patch(QSizeF box, qreal ratio) const {
    const QSizeF size = patchSize(box);
    Patch p;
    p.image = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    p.image.setDevicePixelRatio(ratio);
    p.image.fill(Qt::transparent);
    QPainter painter(&p.image);
    paintRings(painter, size);
    painter.end();
    p.marginX = size.width() < std::ceil(box.width()) ? (size.width() - 2) / 2 : 0;
    p.marginY = size.height() < std::ceil(box.height()) ? (size.height() - 2) / 2 : 0;
    return p;
}

QSGNode *ShadowRect::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const QSizeF box = size();
    if (box.isEmpty() || m_color.alpha() == 0 || !window()) {
        delete old;
        m_patchSize = {};
        return nullptr;
    }
    auto *node = static_cast<QSGNinePatchNode *>(old);
    if (!node) {
        node = window()->createNinePatchNode();
        m_patchSize = {};
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    if (m_patchSize != patchSize(box) || m_patchRatio != ratio) {
        const Patch p = patch(box, ratio);
        node->setTexture(window()->createTextureFromImage(p.image)); // the node owns it
        node->setPadding(p.marginX, p.marginY, p.marginX, p.marginY);
        m_patchSize = patchSize(box);
        m_patchRatio = ratio;
    }
    node->setDevicePixelRatio(ratio);
    // A whole picture is drawn at its own size (at most a pixel over the box): unscaled.
    node->setBounds(QRectF(QPointF(0, 0), m_whole ? patchSize(box) : box));
    node->update();
    return node;
}

void ShadowRect::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

#define MD_SETTER(Name, member, Type, Signal)                                                                \
    void ShadowRect::Name(Type v) {                                                                          \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        m_patchSize = {};                                                                                    \
        update();                                                                                            \
        Q_EMIT Signal();                                                                                     \
    }
MD_SETTER(setColor, m_color, const QColor &, colorChanged)
MD_SETTER(setRadius, m_radius, qreal, radiusChanged)
MD_SETTER(setBlurRadius, m_blurRadius, qreal, blurRadiusChanged)
MD_SETTER(setSpread, m_spread, qreal, spreadChanged)
MD_SETTER(setWhole, m_whole, bool, wholeChanged)
#undef MD_SETTER
