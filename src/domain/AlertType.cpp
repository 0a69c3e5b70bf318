/*
 * Builds alert types from the server's JSON. A bad field throws, so one faulty element fails the
 * whole list and no partial list is returned.
 */
#include "domain/AlertType.h"

AlertType AlertType::fromJson(const Json &json) {
    Strict::object(json, "an alert type");
    AlertType type;
    type.id = Strict::requiredInt(json, "id");
    type.label = Strict::requiredText(json, "label");
    const QString colorText = Strict::requiredText(json, "color");
    // A text that is present but unreadable as a colour is refused too.
    const auto color = colorFromWire(colorText);
    if (!color)
        throw WireError("\"color\" is not a colour");
    type.color = *color;
    Strict::optionalText(json, "icon"); // checked, not kept
    return type;
}

QList<AlertType> AlertType::listFromJson(const Json &json) {
    QList<AlertType> types;
    for (const Json &element : Strict::list(json, "the alert types"))
        types << fromJson(element);
    return types;
}
