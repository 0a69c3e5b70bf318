/*
 * Finds places in QML source where a text that is not a literal in that source would be drawn as
 * markup. The source is first cut into tokens; a Scanner then walks them with a stack holding one
 * frame per open brace. Properties met on the way are noted in the innermost frame, and the object
 * is judged when its brace closes, since its properties may come in any order. It works on tokens
 * alone, without a QML engine, and reports a value it cannot recognise as literal. One entry point
 * scans a single text, the other a folder tree.
 */
#include "PlainTextScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace PlainTextScan {

namespace {

// Line ends are tokens because they can end a QML statement, and line comments because "// rich:"
// carries meaning. Block comments leave no token.
enum class Kind { Ident, String, Number, Punct, Newline, Comment, Regex };

// Lines count from 1 and give where the token starts. A String keeps its quotes; a Newline has no
// text and carries the number of the line it ends.
struct Token {
    Kind kind;
    QString text;
    int line;
};

bool identStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// After these a "/" starts a regular expression, not a division.
bool regexMayFollow(const QList<Token> &tokens) {
    for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
        if (it->kind == Kind::Comment)
            continue;
        if (it->kind == Kind::Newline)
            return true;
        // Closing ")" and "]" are left out on purpose: in "(a + b) / 2" the slash divides, while
        // in "x = /ab/" it starts an expression.
        if (it->kind == Kind::Punct)
            return QStringLiteral("(,=:[!&|?{};+-*%<>~^").contains(it->text);
        // After a name or number a slash divides, except after these two keywords, which are
        // followed by a value.
        return it->kind == Kind::Ident && (it->text == u"return" || it->text == u"typeof");
    }
    return true;
}

// Never fails: an unclosed string stops at the line end (a backtick one at the end of the text),
// and an unclosed block comment takes the rest.
QList<Token> tokenize(const QString &src) {
    QList<Token> out;
    int line = 1;
    const qsizetype n = src.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src.at(i);
        if (c == u'\n') {
            out.append({Kind::Newline, {}, line++});
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (src.mid(i, 2) == u"//") {
            // The line end itself is not consumed, so the next round still makes its Newline
            // token.
            qsizetype end = src.indexOf(u'\n', i);
            if (end < 0)
                end = n;
            out.append({Kind::Comment, src.mid(i, end - i), line});
            i = end;
        } else if (src.mid(i, 2) == u"/*") {
            qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            line += int(src.mid(i, end - i).count(u'\n'));
            i = end;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            // A backtick string may span lines; its token keeps the line it began on.
            const int startLine = line;
            qsizetype j = i + 1;
            while (j < n && src.at(j) != c && (c == u'`' || src.at(j) != u'\n')) {
                // Skips the escaped character, so that an escaped quote does not end the string.
                // An escaped line end is still counted just below.
                if (src.at(j) == u'\\' && j + 1 < n)
                    ++j;
                if (src.at(j) == u'\n')
                    ++line;
                ++j;
            }
            const bool closed = j < n && src.at(j) == c; // otherwise the line end ends it
            out.append({Kind::String, src.mid(i, j + (closed ? 1 : 0) - i), startLine});
            i = closed ? j + 1 : j;
        } else if (c == u'/' && regexMayFollow(out)) {
            qsizetype j = i + 1;
            // Inside "[...]" a slash is an ordinary character: "/[/]/" is one expression.
            bool inClass = false;
            while (j < n && src.at(j) != u'\n' && (inClass || src.at(j) != u'/')) {
                if (src.at(j) == u'\\')
                    ++j;
                else if (src.at(j) == u'[')
                    inClass = true;
                else if (src.at(j) == u']')
                    inClass = false;
                ++j;
            }
            ++j;
            while (j < n && identPart(src.at(j)))
                ++j; // flags
            out.append({Kind::Regex, src.mid(i, j - i), line});
            i = j;
        } else if (identStart(c)) {
            // Dotted names ("Text.PlainText", "ToolTip.text", "T.Label") are one token.
            qsizetype j = i + 1;
            while (j < n &&
                   (identPart(src.at(j)) || (src.at(j) == u'.' && j + 1 < n && identStart(src.at(j + 1)))))
                ++j;
            out.append({Kind::Ident, src.mid(i, j - i), line});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            // Deliberately loose, since only the kind matters later: "0x1F" and "1.5" each become
            // one token.
            while (j < n && (identPart(src.at(j)) || src.at(j) == u'.'))
                ++j;
            out.append({Kind::Number, src.mid(i, j - i), line});
            i = j;
        } else {
            out.append({Kind::Punct, QString(c), line});
            ++i;
        }
    }
    return out;
}

bool isPunct(const Token &t, char16_t c) {
    return t.kind == Kind::Punct && t.text.size() == 1 && t.text.at(0) == c;
}

// "T.Label" gives "Label". Without a dot lastIndexOf() is -1, so the whole name comes back.
QString lastSegment(const QString &dotted) {
    return dotted.mid(dotted.lastIndexOf(u'.') + 1);
}

// Text items, whose textFormat decides how their text is drawn.
const QSet<QString> kTextTypes{QStringLiteral("Text"), QStringLiteral("Label"), QStringLiteral("TextEdit"),
                               QStringLiteral("TextArea")};
// Controls whose style draws their text with an AutoText label unless given a contentItem.
const QSet<QString> kAlertTypes{
    QStringLiteral("Button"),        QStringLiteral("ToolButton"),     QStringLiteral("RoundButton"),
    QStringLiteral("DelayButton"),   QStringLiteral("ItemDelegate"),   QStringLiteral("MenuItem"),
    QStringLiteral("MenuBarItem"),   QStringLiteral("TabButton"),      QStringLiteral("CheckBox"),
    QStringLiteral("RadioButton"),   QStringLiteral("Switch"),         QStringLiteral("CheckDelegate"),
    QStringLiteral("RadioDelegate"), QStringLiteral("SwitchDelegate"), QStringLiteral("SwipeDelegate")};
// Containers whose style draws their title with an AutoText label unless given a header.
const QSet<QString> kTitledTypes{QStringLiteral("Dialog"), QStringLiteral("GroupBox")};

// What is known so far about one open brace. Frames that are not elements (script blocks, groups,
// object literals) are kept only so that each closing brace meets its own opening one.
struct Frame {
    bool element = false;
    QString type;
    int line = 0;
    // The file's outermost object. Users of the component may set its text from outside, so an
    // unset text matters here.
    bool root = false;
    bool textSet = false;
    bool textLiteral = false;
    bool plain = false;
    bool rich = false; // "// rich:" said so
    bool titleSet = false;
    bool titleLiteral = false;
    bool hasContentItem = false;
    bool hasDelegate = false;
    bool hasHeader = false;
};

// Scans one text, once: run() uses up the stack and adds to the findings, so a second run would
// repeat them.
class Scanner {
  public:
    explicit Scanner(const QString &qml) : m_t(tokenize(qml)) {}

    QList<Finding> run() {
        // True where a property name may begin: after a line end, a brace or a ";". It keeps the
        // "text" in "a ? text : b" from being taken for a property.
        bool atStart = true;
        for (qsizetype i = 0; i < m_t.size(); ++i) {
            const Token &tok = m_t.at(i);
            switch (tok.kind) {
                case Kind::Comment:
                    // The mark counts for the object around it and, through its line number, for
                    // an object whose type name stands on the same or the next line.
                    if (tok.text.mid(2).trimmed().startsWith(u"rich:")) {
                        m_richCommentLine = tok.line;
                        if (!m_stack.isEmpty() && m_stack.last().element)
                            m_stack.last().rich = true;
                    }
                    continue;
                case Kind::Newline:
                    atStart = true;
                    continue;
                case Kind::Punct:
                    if (isPunct(tok, u'{')) {
                        open(i);
                        atStart = true;
                        continue;
                    }
                    if (isPunct(tok, u'}')) {
                        close();
                        atStart = true;
                        continue;
                    }
                    if (isPunct(tok, u';')) {
                        atStart = true;
                        continue;
                    }
                    break;
                case Kind::Ident:
                    // Names inside script blocks are passed over, because the innermost frame is
                    // then not an element.
                    if (atStart && !m_stack.isEmpty() && m_stack.last().element)
                        property(i);
                    break;
                default:
                    break;
            }
            atStart = false;
        }
        // Objects still open when the text ends are judged too.
        while (!m_stack.isEmpty())
            close();
        // Inner objects close before outer ones, so findings arrive out of line order. The stable
        // sort keeps those of one line in the order they were found.
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const Finding &a, const Finding &b) { return a.line < b.line; });
        return m_findings;
    }

  private:
    // The token before i, skipping comments (and line ends when asked).
    qsizetype before(qsizetype i, bool skipNewlines) const {
        // Gives -1 when there is none; after() gives the token count instead. Callers must check
        // before using the index.
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (m_t.at(j).kind == Kind::Comment || (skipNewlines && m_t.at(j).kind == Kind::Newline))
                continue;
            return j;
        }
        return -1;
    }
    qsizetype after(qsizetype i, bool skipNewlines) const {
        for (qsizetype j = i + 1; j < m_t.size(); ++j) {
            if (m_t.at(j).kind == Kind::Comment || (skipNewlines && m_t.at(j).kind == Kind::Newline))
                continue;
            return j;
        }
        return m_t.size();
    }

    // A "{" opens an object when it follows a type name standing where an object may: at the start of
    // a statement, as a property's value, in a list. Anything else is a block, a group or a literal.
    void open(qsizetype brace) {
        Frame frame;
        frame.line = m_t.at(brace).line;
        // Square brackets make no frame, so an object in a list still counts as directly inside
        // its parent. One inside a script block does not.
        const bool inObject = m_stack.isEmpty() || m_stack.last().element;
        // Line ends are skipped because the brace may stand on the line below the type name.
        const qsizetype name = before(brace, true);
        // The capital is looked for after the last dot: "T.Label" is a type, "font" a group. The
        // tokenizer never ends a name with a dot, so there is a first letter to read.
        if (inObject && name >= 0 && m_t.at(name).kind == Kind::Ident &&
            lastSegment(m_t.at(name).text).at(0).isUpper()) {
            // Here the line end must be seen, as it is one of the places where an object may
            // start. In "class Foo {" the lead is a name, so the brace counts as a block.
            const qsizetype lead = before(name, false);
            const bool placed = lead < 0 || m_t.at(lead).kind == Kind::Newline ||
                                isPunct(m_t.at(lead), u'{') || isPunct(m_t.at(lead), u'}') ||
                                isPunct(m_t.at(lead), u';') || isPunct(m_t.at(lead), u':') ||
                                isPunct(m_t.at(lead), u'[') || isPunct(m_t.at(lead), u',');
            if (placed) {
                frame.element = true;
                frame.type = m_t.at(name).text;
                frame.line = m_t.at(name).line;
                frame.root = m_stack.isEmpty();
                frame.rich = m_richCommentLine >= 0 &&
                             (m_richCommentLine == frame.line || m_richCommentLine == frame.line - 1);
            }
        }
        // Pushed even for a plain block, or the closing braces would no longer match.
        m_stack.append(frame);
    }

    void close() {
        // A "}" without an opening one is ignored.
        if (m_stack.isEmpty())
            return;
        const Frame f = m_stack.takeLast();
        // Popped before this test, so the stack stays right for blocks and marked objects as well.
        if (!f.element || f.rich)
            return;
        const QString type = lastSegment(f.type);
        const bool outsideText = !f.textLiteral; // unset counts: the text is given from elsewhere
        if (kTextTypes.contains(type) && outsideText && !f.plain) {
            const bool edit = type == u"TextEdit" || type == u"TextArea";
            report(f.line, f.type,
                   QStringLiteral("draws a text not written here as markup; set textFormat: %1.PlainText")
                       .arg(edit ? QStringLiteral("TextEdit") : QStringLiteral("Text")));
        } else if (type == u"ToolTip" && outsideText && !f.hasContentItem) {
            report(f.line, f.type,
                   QStringLiteral("the style's tooltip draws a text not written here as markup; give it a "
                                  "plain-text contentItem"));
        } else if (kAlertTypes.contains(type) && ((f.textSet && !f.textLiteral) || (f.root && !f.textSet)) &&
                   !f.hasContentItem) {
            // An unset text is reported only on the root, where users of the component supply it.
            // A Button further in that sets no text here is left alone.
            report(f.line, f.type,
                   QStringLiteral("the style's label draws a text not written here as markup; give it a "
                                  "plain-text contentItem"));
        } else if (type == u"ComboBox" && !f.hasDelegate) {
            // Reported whatever the model is, since its entries are not examined.
            report(f.line, f.type,
                   QStringLiteral("the style's entries draw the model's text as markup; give it a delegate "
                                  "with a plain-text contentItem"));
        } else if (kTitledTypes.contains(type) && f.titleSet && !f.titleLiteral && !f.hasHeader) {
            report(f.line, f.type,
                   QStringLiteral("the style's title draws a text not written here as markup; give it a "
                                  "header of its own"));
        }
    }

    // "name: value" at the start of a statement, directly inside an object.
    void property(qsizetype i) {
        const qsizetype colon = after(i, false);
        // The colon must be on the name's line. A declaration such as "property string title: x"
        // stops here, because its first word is followed by another name.
        if (colon >= m_t.size() || !isPunct(m_t.at(colon), u':'))
            return;
        Frame &f = m_stack.last();
        const QString &name = m_t.at(i).text;
        const qsizetype value = after(colon, false);
        if (name == u"text") {
            f.textSet = true;
            f.textLiteral = literal(value);
        } else if (name == u"title") {
            f.titleSet = true;
            f.titleLiteral = literal(value);
        } else if (name == u"textFormat") {
            // Accepts only the bare constant as the whole value. "a ? Text.RichText :
            // Text.PlainText" starts with another token and does not count.
            f.plain = value < m_t.size() && m_t.at(value).kind == Kind::Ident &&
                      m_t.at(value).text.endsWith(u".PlainText") && ends(after(value, false));
        } else if (name == u"contentItem") {
            // Its presence is enough here; a Text given as the contentItem gets a frame of its own
            // and is judged there.
            f.hasContentItem = true;
        } else if (name == u"delegate") {
            f.hasDelegate = true;
        } else if (name == u"header") {
            f.hasHeader = true;
        } else if (name == u"ToolTip.text" && !literal(value) && !f.rich) {
            // Reported at once, at the property's own line and for any type of object. A "//
            // rich:" inside the object must therefore come before this property, whereas close()
            // also heeds a later one.
            report(m_t.at(i).line, name,
                   QStringLiteral(
                       "the attached tooltip draws a text not written here as markup; use MdToolTip"));
        } else if (name == u"placeholderText" && !literal(value) && !f.rich) {
            report(m_t.at(i).line, f.type + QStringLiteral(".placeholderText"),
                   QStringLiteral("the style's placeholder draws a text not written here as markup; draw the "
                                  "hint as a plain Text of its own"));
        }
    }

    // Whether the statement ends at token i: a line end not followed by an operator that carries the
    // expression on, a ";", the object's "}" or the end of the file.
    bool ends(qsizetype i) const {
        if (i >= m_t.size() || isPunct(m_t.at(i), u';') || isPunct(m_t.at(i), u'}'))
            return true;
        if (m_t.at(i).kind != Kind::Newline)
            return false;
        // Looks past blank lines and comments to the next real token: in "text: a" followed by a
        // line "+ b" the value goes on.
        const qsizetype next = after(i, true);
        if (next >= m_t.size())
            return true;
        const Token &t = m_t.at(next);
        return !(t.kind == Kind::Punct && QStringLiteral("+-*/%?:.[(&|=<>!,").contains(t.text));
    }

    // Where the statement that starts at token i ends: the first ";", closing "}" or line end (one
    // that does not carry the expression on) outside brackets.
    qsizetype statementEnd(qsizetype i) const {
        // Line ends inside brackets do not count, so a call may spread its arguments over several
        // lines.
        int depth = 0;
        for (; i < m_t.size(); ++i) {
            const Token &t = m_t.at(i);
            if (isPunct(t, u'(') || isPunct(t, u'[') || isPunct(t, u'{')) {
                ++depth;
            } else if (isPunct(t, u')') || isPunct(t, u']') || isPunct(t, u'}')) {
                // A closing bracket that was not opened here belongs to the surroundings, as the
                // "}" in "Text { text: a }". The index returned is that of the ending token, which
                // is not part of the value.
                if (depth == 0)
                    return i;
                --depth;
            } else if (depth == 0 && (isPunct(t, u';') || (t.kind == Kind::Newline && ends(i)))) {
                return i;
            }
        }
        return i;
    }

    // A value made only of string literals: joined with "+", given to qsTr, or chosen between by "?:".
    bool literal(qsizetype i) const { return literalRange(i, statementEnd(i)); }

    // Looks at the tokens from "from" up to but not including "to", and calls itself for the
    // outcomes of a choice and for a bracketed value.
    bool literalRange(qsizetype from, qsizetype to) const {
        QList<qsizetype> at; // the range's tokens, without line ends and comments
        for (qsizetype j = from; j < to; ++j)
            if (m_t.at(j).kind != Kind::Newline && m_t.at(j).kind != Kind::Comment)
                at.append(j);
        // An empty value counts as not literal, so it is reported rather than passed over.
        if (at.isEmpty())
            return false;
        // A choice: only its two outcomes matter.
        int depth = 0;
        for (qsizetype k = 0; k < at.size(); ++k) {
            const Token &t = m_t.at(at[k]);
            if (isPunct(t, u'(') || isPunct(t, u'['))
                ++depth;
            else if (isPunct(t, u')') || isPunct(t, u']'))
                --depth;
            else if (depth == 0 && isPunct(t, u'?')) {
                // Counts inner choices whose ":" comes before ours. In a ? b ? "x" : "y" : "z" the
                // second "?" makes it 1, the first ":" takes it back to 0, and the second ":" is
                // the one that splits: b ? "x" : "y" on one side, "z" on the other.
                int nested = 0;
                for (qsizetype c = k + 1; c < at.size(); ++c) {
                    const Token &u = m_t.at(at[c]);
                    if (isPunct(u, u'(') || isPunct(u, u'['))
                        ++depth;
                    else if (isPunct(u, u')') || isPunct(u, u']'))
                        --depth;
                    else if (depth == 0 && isPunct(u, u'?'))
                        ++nested;
                    else if (depth == 0 && isPunct(u, u':') && nested-- == 0)
                        return literalRange(at[k] + 1, at[c]) && literalRange(at[c] + 1, to);
                }
                return false;
            }
        }
        // Literals joined by "+", each perhaps in qsTr(...).
        for (qsizetype k = 0; k < at.size();) {
            const Token &t = m_t.at(at[k]);
            if (t.kind == Kind::String) {
                k += 1;
            } else if (t.kind == Kind::Ident && t.text == u"qsTr" && k + 3 < at.size() &&
                       isPunct(m_t.at(at[k + 1]), u'(') && m_t.at(at[k + 2]).kind == Kind::String &&
                       isPunct(m_t.at(at[k + 3]), u')')) {
                // The four tokens are qsTr, "(", the string and ")". A qsTr call with more
                // arguments or a variable falls through to the refusal below.
                k += 4;
            } else if (isPunct(t, u'(') && isPunct(m_t.at(at.last()), u')') && k == 0) {
                // Strips one pair of brackets around the whole range, so ("a" + "b") is literal.
                // With ("a") + ("b") the inner range meets a stray ")" and is refused.
                return literalRange(at.first() + 1, at.last());
            } else {
                return false;
            }
            if (k == at.size())
                return true;
            // Refuses what is called on a literal: in qsTr("Room %1").arg(name) a "." follows the
            // bracket, and the name comes from elsewhere.
            if (!isPunct(m_t.at(at[k]), u'+'))
                return false;
            ++k;
        }
        // Reached when the range ends on a "+" with nothing after it.
        return false;
    }

    void report(int line, const QString &element, const QString &problem) {
        m_findings.append({line, element, problem});
    }

    QList<Token> m_t;
    // Innermost brace last; empty outside the root object.
    QList<Frame> m_stack;
    QList<Finding> m_findings;
    // Line of the latest "// rich:" comment, or -1 before the first.
    int m_richCommentLine = -1;
};

} // namespace

QList<Finding> scan(const QString &qml) {
    // A new Scanner for each text, so no mark or open brace carries over from one file to the
    // next.
    return Scanner(qml).run();
}

QStringList scanFolder(const QString &folder, int *filesScanned) {
    QStringList out;
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order; sorting keeps the report the same from run to run.
    files.sort();
    const QDir root(folder);
    for (const QString &path : files) {
        QFile file(path);
        const QString shown = root.relativeFilePath(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file gets a line in the result, so it cannot pass for one without
            // findings.
            out << QStringLiteral("%1: cannot be read").arg(shown);
            continue;
        }
        // Gives lines like "pages/Main.qml:12: Text: draws a text...", with the path relative to
        // the folder.
        for (const Finding &f : scan(QString::fromUtf8(file.readAll())))
            out << QStringLiteral("%1:%2: %3: %4").arg(shown).arg(f.line).arg(f.element, f.problem);
    }
    // The count is optional and includes unreadable files. With it a caller can tell a folder
    // holding no QML (0 and an empty list) from one without findings.
    if (filesScanned)
        *filesScanned = int(files.size());
    return out;
}

} // namespace PlainTextScan
