#include "ServerAddress.h"

QString normalizeServerAddress(const QString &typed) {
    QString address = typed.trimmed();
    if (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

QCoro::Task<std::optional<QString>> _discoverMendora() {
    co_return std::nullopt;
}
