/*
 * Checks how StrictJson's readers treat present, absent, null and wrong values, both what they
 * return and what they report. A table row names a reader and a JSON object and gives the one
 * string expected back. read() runs the reader and turns its value or its report into that string.
 * Reports travel as an exception: record() is passed to the reader as its reporter and throws
 * Reported, which read() catches.
 */
#include "json/StrictJson.h"

#include "TestEnv.h"

using StrictJson::Fault;
using StrictJson::Kind;

namespace {
/// What a reader reported, as the tests write it: "{kind} {fault}", with " (null allowed)" when
/// null would have been accepted.
struct Reported {
    QString what;
};

// A reader calls this when it can't give a value. It must not return, so it throws, which unwinds
// through the reader to the catch in read(). For {"v":true} read by optionalInt it builds "v:
// integer wrong type (null allowed)".
[[noreturn]] void record(const char *key, Kind kind, Fault fault, bool nullAllowed) {
    const char *kindName = kind == Kind::Integer ? "integer" : kind == Kind::Text ? "text" : "boolean";
    const char *faultName = fault == Fault::Missing     ? "missing"
                            : fault == Fault::WrongType ? "wrong type"
                                                        : "out of range";
    throw Reported{
        QString::asprintf("%s: %s %s%s", key, kindName, faultName, nullAllowed ? " (null allowed)" : "")};
}

/// Runs one reader over {"v": ...} and gives its value as text, "none", or what it reported.
QString read(const QString &reader, const QByteArray &json) {
    const Json object = Json::parse(json.toStdString());
    // Takes an optional of whatever type the reader gives, so one lambda serves integers, texts
    // and booleans. The type is chosen at compile time, and branches that don't fit it are never
    // instantiated.
    const auto shown = [](const auto &value) -> QString {
        if (!value)
            return QStringLiteral("none");
        // Texts are put in quotes, so an empty text shows as "" and can't be confused with the
        // unquoted "none" of an empty optional. Booleans need their own branch because
        // QString::number() would take them as integers and give 1 or 0.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            return u'"' + *value + u'"';
        else if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, bool>)
            return *value ? QStringLiteral("true") : QStringLiteral("false");
        else
            return QString::number(*value);
    };
    // Only Reported is caught. Another exception type from a reader would leave read() and not
    // pass for a report.
    try {
        if (reader == u"requiredInt")
            return QString::number(StrictJson::requiredInt(object, "v", record));
        if (reader == u"optionalInt")
            return shown(StrictJson::optionalInt(object, "v", record));
        if (reader == u"requiredText")
            return u'"' + StrictJson::requiredText(object, "v", record) + u'"';
        if (reader == u"optionalText")
            return shown(StrictJson::optionalText(object, "v", record));
        if (reader == u"optionalBool")
            return shown(StrictJson::optionalBool(object, "v", record));
    } catch (const Reported &reported) {
        return reported.what;
    }
    // Reached only when the row's reader name matches none of the names above, so a mistyped name
    // fails the comparison with a readable text.
    return QStringLiteral("no such reader");
}
} // namespace

class StrictJsonTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void readsOrReportsWhatIsWrong_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("result");
        QTest::newRow("integer") << "requiredInt" << QByteArray(R"({"v":42})") << "42";
        QTest::newRow("negative integer") << "requiredInt" << QByteArray(R"({"v":-7})") << "-7";
        // 9223372036854775807 is 2^63 - 1, the largest signed 64-bit value. The next row is one
        // higher and must be reported as out of range, neither wrapped to a negative number nor
        // called a wrong type.
        QTest::newRow("largest integer")
            << "requiredInt" << QByteArray(R"({"v":9223372036854775807})") << "9223372036854775807";
        QTest::newRow("beyond 64 bits")
            << "requiredInt" << QByteArray(R"({"v":9223372036854775808})") << "v: integer out of range";
        QTest::newRow("42.0 is no integer")
            << "requiredInt" << QByteArray(R"({"v":42.0})") << "v: integer wrong type";
        QTest::newRow("a text of digits")
            << "requiredInt" << QByteArray(R"({"v":"42"})") << "v: integer wrong type";
        QTest::newRow("required, absent") << "requiredInt" << QByteArray(R"({})") << "v: integer missing";
        // For a required value, null counts as missing and not as a wrong type. For an optional
        // one, null and absence both give "none" without a report.
        QTest::newRow("required, null")
            << "requiredInt" << QByteArray(R"({"v":null})") << "v: integer missing";
        QTest::newRow("optional, absent") << "optionalInt" << QByteArray(R"({})") << "none";
        QTest::newRow("optional, null") << "optionalInt" << QByteArray(R"({"v":null})") << "none";
        QTest::newRow("optional, wrong type")
            << "optionalInt" << QByteArray(R"({"v":true})") << "v: integer wrong type (null allowed)";
        // 2^64 - 1 still fits an unsigned 64-bit integer but not a signed one, so this row fails
        // if the value is read as unsigned and then narrowed.
        QTest::newRow("optional, beyond 64 bits")
            << "optionalInt" << QByteArray(R"({"v":18446744073709551615})")
            << "v: integer out of range (null allowed)";
        QTest::newRow("text") << "requiredText" << QByteArray(R"({"v":"Op 1"})") << "\"Op 1\"";
        QTest::newRow("empty text") << "requiredText" << QByteArray(R"({"v":""})") << "\"\"";
        QTest::newRow("text, a number") << "requiredText" << QByteArray(R"({"v":1})") << "v: text wrong type";
        QTest::newRow("text, null") << "requiredText" << QByteArray(R"({"v":null})") << "v: text missing";
        QTest::newRow("optional text, null") << "optionalText" << QByteArray(R"({"v":null})") << "none";
        QTest::newRow("optional text, a list")
            << "optionalText" << QByteArray(R"({"v":[]})") << "v: text wrong type (null allowed)";
        QTest::newRow("boolean") << "optionalBool" << QByteArray(R"({"v":false})") << "false";
        QTest::newRow("boolean, absent") << "optionalBool" << QByteArray(R"({})") << "none";
        QTest::newRow("boolean, 1 is not true")
            << "optionalBool" << QByteArray(R"({"v":1})") << "v: boolean wrong type (null allowed)";
    }
    void readsOrReportsWhatIsWrong() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, result);
        QCOMPARE(read(reader, json), result);
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so its moc output has to be included here,
// below the class, for its meta-object code to be built.
MENDORA_TEST_MAIN(StrictJsonTest)
#include "StrictJsonTest.moc"
