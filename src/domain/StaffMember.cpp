#include "domain/StaffMember.h"

StaffMember StaffMember::fromJson(const Json &json) {
    Strict::object(json, "a staff entry");
    const auto userName = Strict::optionalText(json, "user_name");
    const auto loginName = Strict::optionalText(json, "username");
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
