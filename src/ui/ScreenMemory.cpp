#include "ui/ScreenMemory.h"

#include <QQmlEngine>

#include <chrono>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace std::chrono_literals;

ScreenMemory::ScreenMemory(QObject *parent) : QObject(parent) {
    // After the closed screen's deferred deletes, and once for a quick back-and-forth.
    m_later.setSingleShot(true);
    m_later.setInterval(300ms);
    connect(&m_later, &QTimer::timeout, this, &ScreenMemory::giveBack);
}

void ScreenMemory::screenClosed() {
    m_later.start();
}

void ScreenMemory::giveBack() {
    if (QQmlEngine *engine = qmlEngine(this)) {
        engine->collectGarbage();
        // A screen opened again is built from its compiled cache in the resources.
        engine->trimComponentCache();
    }
#ifdef __GLIBC__
    // glibc keeps freed memory inside the process unless asked; other C libraries return it.
    malloc_trim(0);
#endif
}
