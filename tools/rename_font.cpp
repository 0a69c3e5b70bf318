// Build tool: gives a TrueType font a family name of its own.
//   rename_font IN.ttf OUT.ttf "Old Family" "New Family"
// Every name record that carries the old family (also without its spaces, as in the PostScript
// name) gets the new one; the tables are written out again with their checksums. The embedded icon
// font needs this: with the same family name as a copy installed on the system, fontconfig may
// prefer the system's copy (a WOFF2 file on Debian, decompressed on every start) over ours.
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstdio>

namespace {
struct Table {
    QByteArray tag;
    QByteArray data;
};

quint16 u16(const QByteArray &b, qsizetype at) {
    return qFromBigEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray &b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}
void put16(QByteArray &b, quint16 v) {
    const quint16 be = qToBigEndian(v);
    b.append(reinterpret_cast<const char *>(&be), 2);
}
void put32(QByteArray &b, quint32 v) {
    const quint32 be = qToBigEndian(v);
    b.append(reinterpret_cast<const char *>(&be), 4);
}

quint32 checksum(QByteArray data) {
    while (data.size() % 4)
        data.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4)
        sum += u32(data, i);
    return sum;
}

// Windows and Unicode platforms store names in UTF-16BE, the Macintosh platform in one byte each.
bool isUtf16(quint16 platform) {
    return platform == 0 || platform == 3;
}
QString decodeName(const QByteArray &raw, quint16 platform) {
    if (!isUtf16(platform))
        return QString::fromLatin1(raw);
    QString s;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        s.append(QChar(u16(raw, i)));
    return s;
}
QByteArray encodeName(const QString &s, quint16 platform) {
    if (!isUtf16(platform))
        return s.toLatin1();
    QByteArray out;
    for (QChar c : s)
        put16(out, c.unicode());
    return out;
}

// The name table again, with the family replaced; nullopt when it is malformed.
std::optional<QByteArray> renamed(const QByteArray &name, const QString &from, const QString &to,
                                  int *changed) {
    if (name.size() < 6)
        return std::nullopt;
    const quint16 format = u16(name, 0), count = u16(name, 2), storage = u16(name, 4);
    if (format != 0 || name.size() < 6 + 12 * qsizetype(count))
        return std::nullopt;
    QString fromTight = from, toTight = to;
    fromTight.remove(u' ');
    toTight.remove(u' ');
    QByteArray records, strings;
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + 12 * i;
        const quint16 platform = u16(name, r), length = u16(name, r + 8), offset = u16(name, r + 10);
        if (storage + offset + length > name.size())
            return std::nullopt;
        const QString before = decodeName(name.mid(storage + offset, length), platform);
        QString after = before;
        after.replace(from, to).replace(fromTight, toTight);
        if (after != before)
            ++*changed;
        const QByteArray encoded = encodeName(after, platform);
        records.append(name.mid(r, 8)); // platform, encoding, language, name id
        put16(records, quint16(encoded.size()));
        put16(records, quint16(strings.size()));
        strings.append(encoded);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, count);
    put16(out, quint16(6 + records.size()));
    return out + records + strings;
}

QByteArray fontWith(const QByteArray &header, QList<Table> tables) {
    QByteArray out = header.left(12);
    qsizetype offset = 12 + 16 * tables.size();
    QByteArray body;
    qsizetype headAt = -1;
    for (Table &t : tables) {
        if (t.tag == "head")
            headAt = offset + 8; // its checksum adjustment, counted as zero in every checksum
        out.append(t.tag);
        put32(out, checksum(t.data));
        put32(out, quint32(offset));
        put32(out, quint32(t.data.size()));
        body.append(t.data);
        while (body.size() % 4)
            body.append('\0');
        offset = 12 + 16 * tables.size() + body.size();
    }
    out.append(body);
    if (headAt >= 0) {
        const quint32 adjustment = 0xB1B0AFBAu - checksum(out);
        const quint32 be = qToBigEndian(adjustment);
        out.replace(headAt, 4, reinterpret_cast<const char *>(&be), 4);
    }
    return out;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: rename_font IN.ttf OUT.ttf \"Old Family\" \"New Family\"\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rename_font: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QByteArray font = in.readAll();
    const int count = font.size() >= 12 ? u16(font, 4) : 0;
    if (count == 0 || font.size() < 12 + 16 * count) {
        std::fprintf(stderr, "rename_font: %s is not a TrueType font\n", qPrintable(args[1]));
        return 1;
    }
    QList<Table> tables;
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 12 + 16 * i;
        Table t{font.mid(r, 4), font.mid(u32(font, r + 8), u32(font, r + 12))};
        if (t.tag == "head" && t.data.size() >= 12)
            t.data.replace(8, 4, QByteArray(4, '\0'));
        if (t.tag == "name") {
            const auto name = renamed(t.data, args[3], args[4], &changed);
            if (!name) {
                std::fprintf(stderr, "rename_font: the name table of %s is not readable\n",
                             qPrintable(args[1]));
                return 1;
            }
            t.data = *name;
        }
        tables << t;
    }
    if (changed == 0) {
        std::fprintf(stderr, "rename_font: %s has no name \"%s\"\n", qPrintable(args[1]),
                     qPrintable(args[3]));
        return 1;
    }
    const QByteArray out = fontWith(font, tables);
    QFile file(args[2]);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "rename_font: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
