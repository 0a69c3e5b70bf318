#include "ui/AppThemeObject.h"

#include "ui/ThemeService.h"

namespace {
// `a` moved the fraction `t` of the way toward `b`, each channel in a straight line (as a colour
// animation runs).
QColor mixed(const QColor &a, const QColor &b, qreal t) {
    const auto at = [t](float from, float to) { return float(from + (to - from) * t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}
} // namespace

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
    for (int i = 0; i < RoleCount; ++i)
        m_shown[i] = t >= 1.0 ? m_to[i] : mixed(m_from[i], m_to[i], t);
    Q_EMIT paletteChanged();
}

QColor AppThemeObject::alpha(const QColor &c, qreal opacity) {
    return QColor::fromRgbF(c.redF(), c.greenF(), c.blueF(), float(opacity));
}

QColor AppThemeObject::blend(const QColor &a, const QColor &b, qreal t) {
    QColor c = mixed(a, b, t);
    c.setAlphaF(1.0f);
    return c;
}
