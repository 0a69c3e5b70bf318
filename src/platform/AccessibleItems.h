#pragma once

/// @brief What Qt Quick's accessibility leaves out, filled in for a screen reader (AT-SPI on Linux,
/// UI Automation on Windows) and for our tests:
/// - an item that declares `property string accessibleValue` reports it as its value (a drop-down
///   its chosen entry, a room card its page and waiting time);
/// - an item that declares `function accessibleShowMenu()` offers the "show menu" action;
/// - a Text marked `Accessible.role: Accessible.Heading` is a heading (Qt reports every Text as
///   static text);
/// - a password field reports its masked text as its value and as its text, never the secret, and
///   its `property string accessibleLabel` as its name (Qt leaves password fields unnamed);
/// - a field a person can type into (a text input or edit, or a control declared
///   `Accessible.role: Accessible.EditableText` around one) offers editable text (AT-SPI's
///   EditableText): text set through it goes in as typed text does, validator and limits included;
///   a PIN may be set this way, and still reads as dots. A value set as Windows UI Automation's Value
///   pattern sets it (the whole text) goes in the same way;
/// - an empty field's placeholder is its description.
/// Call once the application object exists; later calls keep our answers ahead of Qt's own.
void installAccessibleItems();
