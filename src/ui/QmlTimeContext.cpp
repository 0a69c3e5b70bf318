/*
 * Attaches a time context to a QML engine as a dynamic property and finds it again from an object
 * that engine built, falling back to the system's when there is no object, engine or property.
 */
#include "ui/QmlTimeContext.h"

#include <QQmlEngine>

namespace {
const char kProperty[] = "mendoraTimeContext";
}

namespace QmlTimeContext {

const TimeContext &of(const QObject *object) {
    if (const QQmlEngine *engine = object ? qmlEngine(object) : nullptr) {
        if (const auto *context =
                static_cast<const TimeContext *>(engine->property(kProperty).value<const void *>()))
            return *context;
    }
    return TimeContext::system();
}

void provide(QQmlEngine &engine, const TimeContext &context) {
    // Only the address is kept, as an untyped pointer; of() must cast it back to exactly this
    // type.
    engine.setProperty(kProperty, QVariant::fromValue(static_cast<const void *>(&context)));
}

} // namespace QmlTimeContext
