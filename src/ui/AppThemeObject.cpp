#include "ui/AppThemeObject.h"

#include "ui/ThemeService.h"

AppThemeObject::AppThemeObject(QObject *parent)
    : QObject(parent), m_from(currentPalette()), m_to(m_from), m_shown(m_from) {
    m_easing.setDuration(animationMs());
    m_easing.setUpdateInterval(16);
    m_easing.setEasingCurve(QEasingCurve::Linear);
    connect(&m_easing, &QTimeLine::valueChanged, this, &AppThemeObject::ease);
    connect(&m_easing, &QTimeLine::finished, this, [this] { ease(1.0); });
    connect(&ThemeService::instance(), &ThemeService::paletteChanged, this, [this] {
        // From wherever the colours are now, also halfway through an earlier change.
        m_easing.stop();
        m_from = m_shown;
        m_to = currentPalette();
        m_easing.setCurrentTime(0);
        m_easing.start();
    });
}

AppThemeObject::Colours AppThemeObject::currentPalette() {
    const AppPalette &p = ThemeService::instance().current();
    return {p.bg, p.surface, p.card, p.silver, p.silverDim, p.success, p.danger, p.warning, p.info};
}

void AppThemeObject::ease(qreal t) {
    // Each channel in a straight line, as a colour animation runs.
    for (int i = 0; i < RoleCount; ++i) {
        const QColor &a = m_from[i];
        const QColor &b = m_to[i];
        m_shown[i] = t >= 1.0 ? b
                              : QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                                 float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                                 float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                                 float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    }
    Q_EMIT paletteChanged();
}

QColor AppThemeObject::alpha(const QColor &c, qreal opacity) {
    return QColor::fromRgbF(c.redF(), c.greenF(), c.blueF(), float(opacity));
}

QColor AppThemeObject::blend(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), 1.0f);
}
