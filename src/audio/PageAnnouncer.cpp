#include "audio/PageAnnouncer.h"

#include "audio/AudioService.h"
#include "audio/Speech.h"
#include "core/Spawn.h"

namespace {
PageAnnouncer *installed = nullptr;
}

PageAnnouncer::~PageAnnouncer() {
    if (installed == this)
        installed = nullptr;
}

PageAnnouncer &PageAnnouncer::current() {
    static PageAnnouncer speakers;
    return installed ? *installed : speakers;
}

void PageAnnouncer::install(PageAnnouncer *announcer) {
    installed = announcer;
}

void PageAnnouncer::announce(const QString &type, const QString &room, QPointer<const QObject> owner) {
    AudioService::instance().playAlertThenSpeak(type, [owner, room, type] {
        if (owner)
            spawn(Speaking::speakPage(room, type));
    });
}
