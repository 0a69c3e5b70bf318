#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// @brief The soft shadow of a rounded rectangle (colour, blur, spread), painted without shaders so
/// it also renders on the software scene graph. Give it the rectangle's geometry; it paints outward.
/// The picture depends only on colour, size and blur, so a pulse animates it through opacity alone.
class ShadowRect : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY spreadChanged)

  public:
    explicit ShadowRect(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &v);
    qreal radius() const { return m_radius; }
    void setRadius(qreal v);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal v);
    qreal spread() const { return m_spread; }
    void setSpread(qreal v);

  Q_SIGNALS:
    void colorChanged();
    void radiusChanged();
    void blurRadiusChanged();
    void spreadChanged();

  private:
    QColor m_color{0, 0, 0, 77};
    qreal m_radius = 14;
    qreal m_blurRadius = 4;
    qreal m_spread = 0;
};
