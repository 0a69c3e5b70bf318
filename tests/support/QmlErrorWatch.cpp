/*
 * Sits as a message handler in front of the one installed before it: a warning or worse that
 * matches the error pattern fails the running test function, and the message then goes on to the
 * earlier handler.
 */
#include "QmlErrorWatch.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
QtMessageHandler g_next = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg && QmlErrorWatch::isQmlError(message) &&
        QTest::currentTestFunction()) {
        const QByteArray text = "QML error: " + message.toUtf8();
        // qFail() only records the failure; the test function runs on.
        QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.line);
    }
    if (g_next)
        g_next(type, context, message);
}
} // namespace

bool QmlErrorWatch::isQmlError(const QString &message) {
    static const QRegularExpression pattern(QStringLiteral(
        "TypeError|ReferenceError|is not a function|Cannot assign|Unable to assign|[Bb]inding loop"
        "|is not a type|is not installed|Type \\S+ unavailable|Cannot read property|Cannot call method"
        "|failed to load component|Invalid property assignment|Non-existent attached object"
        "|Component is not ready"));
    return pattern.match(message).hasMatch();
}

void QmlErrorWatch::arm() {
    if (!QTest::currentTestFunction())
        return;
    const QtMessageHandler previous = qInstallMessageHandler(handler);
    // Keeping the handler as its own g_next would make it call itself without end.
    if (previous == handler)
        return; // armed already
    g_next = previous;
}
