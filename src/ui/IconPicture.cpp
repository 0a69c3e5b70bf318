/*
 * Draws a named icon as text in an icon font, centred in the item. A setter that really changes a
 * value emits changed, which resets the implicit size to a square of m_size and asks for a
 * repaint; between changes the painted picture is reused.
 */
#include "ui/IconPicture.h"

#include <QFont>
#include <QPainter>

IconPicture::IconPicture(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &IconPicture::changed, this, [this] {
        setImplicitSize(m_size, m_size);
        update();
    });
    // No signal has fired yet, so the default size is applied by hand; without this an icon that
    // keeps the default 24 would have an implicit size of 0.
    setImplicitSize(m_size, m_size);
}

void IconPicture::paint(QPainter *painter) {
    QFont font(QStringLiteral("Mendora Icons"));
    font.setPixelSize(m_size);
    painter->setFont(font);
    painter->setPen(m_color);
    // The font's ligatures turn the name into the glyph.
    painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, m_name);
}

#define MD_SETTER(Name, member, Type)                                                                        \
    void IconPicture::Name(Type v) {                                                                         \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        Q_EMIT changed();                                                                                    \
    }
MD_SETTER(setName, m_name, const QString &)
MD_SETTER(setSize, m_size, int)
MD_SETTER(setColor, m_color, const QColor &)
#undef MD_SETTER
