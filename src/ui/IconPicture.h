#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// @brief A Material icon drawn once into a picture: where an icon fades in and out many times a
/// second (a pulsing card), blending a kept picture costs far less than setting the glyph again on
/// every step. Otherwise it looks like MdIcon: the icon's name, its size in pixels and its colour.
class IconPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

  public:
    explicit IconPicture(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QString name() const { return m_name; }
    void setName(const QString &v);
    int size() const { return m_size; }
    void setSize(int v);
    QColor color() const { return m_color; }
    void setColor(const QColor &v);

  Q_SIGNALS:
    void changed();

  private:
    QString m_name;
    int m_size = 24;
    QColor m_color{Qt::white};
};
