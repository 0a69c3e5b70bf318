/*
 * Turns an exception into text and passes it, with a stack, to the log and then to one replaceable
 * handler. reportCurrentException feeds the active exception through describe and hands the result
 * to report.
 */
#include "core/FailureReport.h"

#include "core/ThrowTrace.h"

#include <QDebug>

#include <cxxabi.h>
#include <typeinfo>

namespace {
FailureReport::Handler &handler() {
    static FailureReport::Handler h;
    return h;
}

QString typeName() {
    const std::type_info *type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown exception");
    int status = 0;
    char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    // __cxa_demangle allocates its result with malloc, so it needs free; on failure the pointer is
    // null, which free accepts.
    std::free(demangled);
    return name;
}
} // namespace

void FailureReport::setHandler(Handler h) {
    handler() = std::move(h);
}

QString FailureReport::describe(std::exception_ptr error) {
    try {
        // Rethrowing makes this the current exception, which typeName relies on. The pointer must
        // not be null.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QStringLiteral("%1: %2").arg(typeName(), QString::fromUtf8(e.what()));
    } catch (...) {
        return typeName();
    }
}

void FailureReport::reportCurrentException() {
    FailureInfo info;
    info.error = describe(std::current_exception());
    info.stack = ThrowTrace::lastThrowStack();
    if (info.stack.isEmpty())
        info.stack = ThrowTrace::currentStack();
    report(info);
}

void FailureReport::report(const FailureInfo &info) {
    qCritical().noquote() << "Mendora: uncaught error:" << info.error << '\n' << info.stack;
    if (handler())
        handler()(info);
}
