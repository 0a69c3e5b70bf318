// Build tool: renders the application's images from their SVG sources.
//   render_assets png SOURCE.svg OUT.png SIZE
//   render_assets ico SOURCE.svg OUT.ico      (16, 24, 32, 48, 64 and 256 pixels, PNG-compressed entries)
//   render_assets pixels SOURCE.svg OUT.pixels SIZE...
//        the frames as premultiplied ARGB32 pixels, for the client to show without an image decoder:
//        "MDPX", the number of frames, then per frame its width, height and pixels row by row, all
//        little-endian 32-bit words
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

namespace {
QImage render(QSvgRenderer &svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

QByteArray pngBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template <typename T>
void put(QByteArray &out, T value) {
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof(T));
}

const QList<int> kIcoSizes{16, 24, 32, 48, 64, 256};

QByteArray pixelBytes(QSvgRenderer &svg, const QList<int> &sizes) {
    QByteArray out("MDPX");
    put<quint32>(out, quint32(sizes.size()));
    for (int s : sizes) {
        const QImage image = render(svg, s);
        put<quint32>(out, quint32(s));
        put<quint32>(out, quint32(s));
        for (int y = 0; y < s; ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < s; ++x)
                put<quint32>(out, line[x]);
        }
    }
    return out;
}

QByteArray icoBytes(QSvgRenderer &svg) {
    const QList<int> &sizes = kIcoSizes;
    QList<QByteArray> images;
    for (int s : sizes)
        images << pngBytes(render(svg, s));
    QByteArray out;
    put<quint16>(out, 0); // reserved
    put<quint16>(out, 1); // icon
    put<quint16>(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s)); // width, 0 means 256
        out.append(char(s >= 256 ? 0 : s)); // height
        out.append(char(0));                // no palette
        out.append(char(0));                // reserved
        put<quint16>(out, 1);               // planes
        put<quint16>(out, 32);              // bits per pixel
        put<quint32>(out, quint32(images[i].size()));
        put<quint32>(out, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        out.append(image);
    return out;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: render_assets png|ico|pixels SOURCE.svg OUT [SIZE...]\n");
        return 2;
    }
    QSvgRenderer svg(args[2]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_assets: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    QByteArray bytes;
    if (args[1] == QLatin1String("png")) {
        bytes = pngBytes(render(svg, args.value(4, QStringLiteral("512")).toInt()));
    } else if (args[1] == QLatin1String("ico")) {
        bytes = icoBytes(svg);
    } else if (args[1] == QLatin1String("pixels")) {
        QList<int> sizes;
        for (const QString &size : args.mid(4))
            sizes << size.toInt();
        bytes = pixelBytes(svg, sizes.isEmpty() ? kIcoSizes : sizes);
    } else {
        std::fprintf(stderr, "render_assets: unknown kind %s\n", qPrintable(args[1]));
        return 2;
    }
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "render_assets: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
