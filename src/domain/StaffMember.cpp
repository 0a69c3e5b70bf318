/*
 * Reads staff entries from the server's JSON, filling gaps with fallbacks, and checks a newly
 * typed PIN pair.
 */
#include "domain/StaffMember.h"

#include <QRegularExpression>

StaffMember StaffMember::fromJson(const Json &json) {
    Strict::object(json, "a staff entry");
    const auto userName = Strict::optionalText(json, "user_name");
    const auto loginName = Strict::optionalText(json, "username");
    // The test is whether "user_name" gave a value, not whether its text is non-empty; "username"
    // counts only when it gave none.
    const auto name = userName ? userName : loginName;
    StaffMember member;
    member.id = Strict::optionalInt(json, "id").value_or(0);
    member.username = name.value_or(QString());
    member.displayName =
        Strict::optionalText(json, "display_name").value_or(name.value_or(QStringLiteral("Staff")));
    return member;
}

QList<StaffMember> StaffMember::listFromJson(const Json &json) {
    QList<StaffMember> staff;
    for (const Json &element : Strict::list(json, "the staff list"))
        staff << fromJson(element);
    return staff;
}

QString StaffMember::pinProblem(const QString &pin, const QString &again, bool required) {
    // Both fields must be empty to pass as "keep the PIN". With "1234" and an empty repeat the
    // check goes on and reports that the two differ; with the first empty it reports the digit
    // rule.
    if (pin.isEmpty() && again.isEmpty() && !required)
        return {};
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,12}$"));
    if (!digits.match(pin).hasMatch())
        return QStringLiteral("A PIN is 4 to 12 digits.");
    if (pin != again)
        return QStringLiteral("The two PINs differ.");
    return {};
}
