#include "session/ServerAddress.h"

QString lowerCaseScheme(const QString &address) {
    // "HTTP://..." works for HTTP but would give no "ws://" link to the live channel.
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return address;
    return address.left(schemeEnd).toLower() + address.mid(schemeEnd);
}

QString normalizeServerAddress(const QString &typed) {
    QString address = typed.trimmed();
    if (address.endsWith(u'/'))
        address.chop(1);
    return lowerCaseScheme(address);
}
