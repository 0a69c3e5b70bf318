#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// @brief The soft shadow of a circle (colour, blur radius, spread), painted without shaders so it
/// also renders on the software scene graph. Centre it on the circle it surrounds.
class GlowCircle : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal circleRadius READ circleRadius WRITE setCircleRadius NOTIFY changed)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY changed)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY changed)

  public:
    explicit GlowCircle(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    /// The faintest opacity at which a glow changes a pixel: below it, it is not painted.
    static constexpr qreal kFaintest = 1.0 / 512;

    QColor color() const { return m_color; }
    void setColor(const QColor &v);
    qreal circleRadius() const { return m_circleRadius; }
    void setCircleRadius(qreal v);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal v);
    qreal spread() const { return m_spread; }
    void setSpread(qreal v);

  Q_SIGNALS:
    void changed();

  protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

  private:
    bool shown() const { return isVisible() && opacity() >= kFaintest; }

    bool m_paintPending = false; // asked to paint while not shown
    QColor m_color{Qt::white};
    qreal m_circleRadius = 60;
    qreal m_blurRadius = 30;
    qreal m_spread = 0;
};
