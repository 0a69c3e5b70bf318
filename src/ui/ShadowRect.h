#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// @brief The soft shadow of a rounded rectangle (colour, blur, spread), painted without shaders so
/// it also renders on the software scene graph. Give it the rectangle's geometry; it paints outward.
/// The picture depends only on colour, radius and blur, so a pulse animates it through opacity alone.
/// Only the corners differ along a rounded rectangle's rings, so the shadow is painted once at the
/// smallest size that holds its four corners and stretched as a nine-patch: a card's shadow keeps a
/// few KB of pixels instead of two card-sized pictures (the painted picture and its texture).
class ShadowRect : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY spreadChanged)
    /// A shadow that fades many times a second (a pulsing glow) keeps the whole picture instead:
    /// the software renderer blends it unscaled each frame for far less than a stretched nine-patch.
    Q_PROPERTY(bool whole READ whole WRITE setWhole NOTIFY wholeChanged)

  public:
    explicit ShadowRect(QQuickItem *parent = nullptr);
    /// The picture for a box of this size (in device pixels at `ratio`) and the margin kept
    /// unstretched on each side: the whole picture when the box is too small to stretch.
    struct Patch {
        QImage image;
        qreal marginX = 0;
        qreal marginY = 0;
    };
    Patch patch(QSizeF box, qreal ratio) const;

    QColor color() const { return m_color; }
    void setColor(const QColor &v);
    qreal radius() const { return m_radius; }
    void setRadius(qreal v);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal v);
    qreal spread() const { return m_spread; }
    void setSpread(qreal v);
    bool whole() const { return m_whole; }
    void setWhole(bool v);

  Q_SIGNALS:
    void colorChanged();
    void radiusChanged();
    void blurRadiusChanged();
    void spreadChanged();
    void wholeChanged();

  protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

  private:
    void paintRings(QPainter &painter, QSizeF size) const;
    QSizeF patchSize(QSizeF box) const;

    QSizeF m_patchSize; // of the picture the node holds; empty when it needs painting again
    qreal m_patchRatio = 0;
    QColor m_color{0, 0, 0, 77};
    qreal m_radius = 14;
    qreal m_blurRadius = 4;
    qreal m_spread = 0;
    bool m_whole = false;
};
