// Keeps the stack of the last C++ throw on each thread, recorded by the throw hook (ThrowHook.cpp),
// and turns stacks into text.
#include "core/ThrowTrace.h"

#include <QStringList>

#include <array>
#include <cstdlib>
#include <execinfo.h>
#include <memory>

extern "C" char *__cxa_demangle(const char *mangled, char *out, size_t *length, int *status);

namespace {
constexpr int kMaxFrames = 64;
struct Recorded {
    std::array<void *, kMaxFrames> frames{};
    int count = 0;
};
thread_local Recorded lastThrow;

QString symbolize(void *const *frames, int count, int skip) {
    QStringList lines;
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    for (int i = skip; i < count; ++i) {
        QString line = symbols ? QString::fromLocal8Bit(symbols.get()[i]) : QStringLiteral("?");
        // "binary(mangled+0x1f) [0xaddr]": demangle the function name where there is one.
        const qsizetype open = line.indexOf(u'(');
        const qsizetype plus = line.indexOf(u'+', open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char *demangled = __cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            if (status == 0 && demangled)
                line = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(demangled), line.left(open));
            std::free(demangled);
        }
        lines << QStringLiteral("#%1 %2").arg(i - skip, 2).arg(line);
    }
    return lines.join(u'\n');
}
} // namespace

namespace ThrowTrace {
void recordThrow() {
    lastThrow.count = backtrace(lastThrow.frames.data(), kMaxFrames);
}

QString lastThrowStack() {
    if (lastThrow.count == 0)
        return {};
    // Leaves out recordThrow and the hook.
    return symbolize(lastThrow.frames.data(), lastThrow.count, 2);
}

QString currentStack() {
    std::array<void *, kMaxFrames> frames{};
    const int count = backtrace(frames.data(), kMaxFrames);
    return symbolize(frames.data(), count, 1);
}
} // namespace ThrowTrace
