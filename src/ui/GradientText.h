/*
 * Declares a text item for QML whose properties all report through the single signal changed, so
 * setting one re-evaluates bindings on the others too. The getters are plain reads; the work hangs
 * on the signal and on the completion hook.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// @brief A line of text painted with a left-to-right colour gradient (titles such as "Mendora").
class GradientText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY changed)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY changed)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY changed)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY changed)
    Q_PROPERTY(qreal letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY changed)

  public:
    explicit GradientText(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    // Runs once QML has assigned the initial properties, the first moment at which measuring is
    // worthwhile.
    void componentComplete() override;

    QString text() const { return m_text; }
    void setText(const QString &v);
    QColor startColor() const { return m_start; }
    void setStartColor(const QColor &v);
    QColor endColor() const { return m_end; }
    void setEndColor(const QColor &v);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int v);
    bool bold() const { return m_bold; }
    void setBold(bool v);
    qreal letterSpacing() const { return m_letterSpacing; }
    void setLetterSpacing(qreal v);

  Q_SIGNALS:
    void changed();

  private:
    // Built afresh from the members on every call, so there is no cached font to invalidate.
    QFont font() const;
    // Sets only the implicit size; an explicit width or height given in QML still wins.
    void relayout();

    QString m_text;
    QColor m_start{Qt::white};
    QColor m_end{Qt::gray};
    int m_pixelSize = 14;
    bool m_bold = false;
    qreal m_letterSpacing = 0;
};
