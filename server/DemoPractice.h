#pragma once
// The demo practice: rooms, alert types, staff with known PINs, two weeks of page history and a
// welcome chat message, so a fresh install can be shown and tried at once.

#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace mendora::server {

class Store;

struct DemoStaff {
    QString username;
    QString displayName;
    QString pin;
};

[[nodiscard]] const QList<DemoStaff> &demoStaff();
[[nodiscard]] std::vector<std::pair<QString, QString>> demoOperatoryMap();

/// @brief Fills an empty store with the demo practice. History ends at `now`.
void seedDemoPractice(Store &store, int pinIterations, qint64 now);

} // namespace mendora::server
