/*
 * Turns a page, its escalation or a response into a tone followed by speech. Each method hands
 * AudioService a callback that runs once the tones are done and speaks only if the owner still
 * exists. Callers reach the announcer through `current()`, which another instance can take over.
 */
#include "audio/PageAnnouncer.h"

#include "audio/AudioService.h"
#include "audio/Speech.h"
#include "core/Spawn.h"

namespace {
PageAnnouncer *installed = nullptr;
}

PageAnnouncer::~PageAnnouncer() {
    // Only the installed announcer clears the pointer; destroying another one leaves it in place.
    if (installed == this)
        installed = nullptr;
}

PageAnnouncer &PageAnnouncer::current() {
    static PageAnnouncer speakers;
    return installed ? *installed : speakers;
}

// Does not take ownership. Passing null brings back the built-in announcer.
void PageAnnouncer::install(PageAnnouncer *announcer) {
    installed = announcer;
}

void PageAnnouncer::announce(const QString &type, const QString &room, QPointer<const QObject> owner) {
    // The callback can run long after this call returns, so it holds copies of the texts. The
    // QPointer turns null when the owner is destroyed, which drops the speech but not the tone.
    AudioService::instance().playAlertThenSpeak(type, [owner, room, type] {
        if (owner)
            spawn(Speaking::speakPage(room, type));
    });
}

void PageAnnouncer::announceEscalation(const QString &type, const QString &room,
                                       QPointer<const QObject> owner) {
    const QString line = QStringLiteral("Still waiting: %1 in %2").arg(type, room);
    AudioService::instance().playAlertThenSpeak(
        type,
        [owner, line] {
            if (owner)
                spawn(Speaking::speakLine(line));
        },
        1);
}

void PageAnnouncer::announceResponse(const QString &name, QPointer<const QObject> owner) {
    const QString line = QStringLiteral("%1 is on the way").arg(name);
    // Uses the soft chime, whose low priority lets waiting pages sound first.
    AudioService::instance().playChimeThenSpeak([owner, line] {
        if (owner)
            spawn(Speaking::speakLine(line));
    });
}
