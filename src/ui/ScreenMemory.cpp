#include "ui/ScreenMemory.h"

#include "ui/QmlTimeContext.h"

#include <QCoreApplication>
#include <QQmlEngine>

#ifdef __GLIBC__
#include <malloc.h>
#endif

ScreenMemory::ScreenMemory(QObject *parent) : QObject(parent) {
    // After the closed screen's deferred deletes, and once for a quick back-and-forth.
    m_later.setSingleShot(true);
    connect(&m_later, &QTimer::timeout, this, &ScreenMemory::giveBack);
}

void ScreenMemory::screenClosed() {
    m_later.start(QmlTimeContext::of(this).timings.screenMemoryDelay);
}

void ScreenMemory::giveBack() {
    if (QQmlEngine *engine = qmlEngine(this)) {
        engine->collectGarbage();
        // What the collection let go of (the component the screen was made from among it) is
        // deleted later; until then it holds the screen's compiled type, which the trim would keep.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A screen opened again is built from its compiled cache in the resources.
        engine->trimComponentCache();
    }
#ifdef __GLIBC__
    // glibc keeps freed memory inside the process unless asked; other C libraries return it.
    malloc_trim(0);
#endif
    emit givenBack();
}
