#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// @brief Finds, in QML source, the places that would draw a value not written in the file as markup.
///
/// Qt Quick's Text, Label, TextEdit and TextArea default to AutoText: a value that looks like HTML is
/// drawn as rich text and its <img> addresses are fetched. So is the text of the Material style's own
/// tooltips, button and delegate labels, dialog titles and placeholders. A text that is a string
/// literal is ours; anything else (a model role, a property, an expression) may come from the server,
/// the database, another user or the update manifest, and must be drawn as plain text. An element
/// meant to draw markup written in our own source carries a comment starting "// rich:" on its first
/// line, the line above it, or among its own properties.
namespace PlainTextScan {

struct Finding {
    int line = 0;
    QString element; // the element's type as written, or the attached property
    QString problem;
};

/// The findings of one QML file's text, in the order of their lines.
[[nodiscard]] QList<Finding> scan(const QString &qml);

/// Every finding of every .qml file under the folder, as "path:line: Element: problem" lines; the
/// paths relative to the folder. Files that cannot be read are findings too.
[[nodiscard]] QStringList scanFolder(const QString &folder, int *filesScanned = nullptr);

} // namespace PlainTextScan
