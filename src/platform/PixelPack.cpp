/*
 * Reads packs of ready-made pixel frames that lie beside image assets and turns them into QImages,
 * icons and QML images. packBytes fetches the bytes, frameIndex checks them and lists the frames
 * by size, and decode copies one frame out; the public functions combine these steps. A Frame
 * holds only an offset, so the byte array must outlive its index. An empty index stands for a
 * missing or malformed pack and sends image() and icon() back to the asset itself.
 */
#include "platform/PixelPack.h"

#include <QFile>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QResource>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
// "MDPX", the number of frames, then per frame its width and height and its pixels, row by row;
// all little-endian 32-bit words (a pixel is 0xAARRGGBB, premultiplied).
constexpr char kMagic[4] = {'M', 'D', 'P', 'X'};
// Keeps the size arithmetic in range: 4096 * 4096 is 16777216, so the area of a frame fits an int
// when frames are sorted.
constexpr quint32 kMaxSide = 4096;

// Holds no state, as Qt may call requestImage from its image loading thread.
class AssetImageProvider : public QQuickImageProvider {
  public:
    AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override {
        QImage image = PixelPack::image(QStringLiteral(":/assets/") + id, requestedSize);
        if (size)
            *size = image.size();
        return image;
    }
};

struct Frame {
    int width = 0, height = 0;
    qsizetype at = 0; // where its pixels start
};

// The pack's bytes: read in place from the resources, where packs are stored uncompressed.
QByteArray packBytes(const QString &assetPath) {
    const QString path = assetPath + QStringLiteral(".pixels");
    if (path.startsWith(u':')) {
        const QResource resource(path);
        if (!resource.isValid())
            return {};
        if (resource.compressionAlgorithm() != QResource::NoCompression)
            return resource.uncompressedData();
        // No copy is made: the array refers to the resource's own memory, which outlives
        // `resource` but is valid only while the resource stays registered.
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does no bounds check: the caller must know that four bytes lie at `at`. The address need not be
// aligned.
quint32 wordAt(const QByteArray &data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// The frames, smallest first; empty when the pack is missing or malformed.
QList<Frame> frameIndex(const QByteArray &data) {
    if (data.size() < 8 || std::memcmp(data.constData(), kMagic, 4) != 0)
        return {};
    QList<Frame> out;
    qsizetype at = 8;
    for (quint32 i = 0, n = wordAt(data, 4); i < n; ++i) {
        // A frame count larger than the data bears out ends here, and the frames found so far are
        // dropped with it.
        if (data.size() - at < 8)
            return {};
        const quint32 w = wordAt(data, at), h = wordAt(data, at + 4);
        at += 8;
        // The sides are checked before their product is used. A 32 by 32 frame needs 4096 bytes
        // after its 8 bytes of width and height.
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || data.size() - at < qsizetype(w) * h * 4)
            return {};
        out << Frame{int(w), int(h), at};
        at += qsizetype(w) * h * 4;
    }
    std::sort(out.begin(), out.end(),
              [](const Frame &a, const Frame &b) { return a.width * a.height < b.width * b.height; });
    return out;
}

// Checks nothing itself: the frame must come from frameIndex over the same data.
QImage decode(const QByteArray &data, const Frame &frame) {
    QImage image(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
    qsizetype at = frame.at;
    for (int y = 0; y < frame.height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < frame.width; ++x, at += 4)
            line[x] = wordAt(data, at);
    }
    return image;
}
} // namespace

QList<QImage> PixelPack::frames(const QString &assetPath) {
    const QByteArray data = packBytes(assetPath);
    QList<QImage> out;
    for (const Frame &frame : frameIndex(data))
        out << decode(data, frame);
    return out;
}

QImage PixelPack::image(const QString &assetPath, const QSize &requested) {
    const QByteArray data = packBytes(assetPath);
    const QList<Frame> packed = frameIndex(data);
    if (packed.isEmpty()) {
        QImageReader reader(assetPath);
        if (requested.isValid())
            reader.setScaledSize(requested);
        return reader.read();
    }
    // A size with one side zero, such as 32 by 0, is valid to Qt but empty; it gets the largest
    // frame too.
    if (!requested.isValid() || requested.isEmpty())
        return decode(data, packed.last());
    // The order by area makes the first match the smallest. With square frames of 16, 32 and 48, a
    // request for 24 takes 32 and shrinks it; a request for 64 finds none and enlarges 48.
    const auto fits = std::find_if(packed.begin(), packed.end(), [&requested](const Frame &f) {
        return f.width >= requested.width() && f.height >= requested.height();
    });
    const QImage best = decode(data, fits == packed.end() ? packed.last() : *fits);
    return best.size() == requested ? best
                                    : best.scaled(requested, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon PixelPack::icon(const QString &assetPath) {
    const QList<QImage> packed = frames(assetPath);
    if (packed.isEmpty())
        return QIcon(assetPath);
    QIcon icon;
    for (const QImage &frame : packed)
        icon.addPixmap(QPixmap::fromImage(frame));
    return icon;
}

void PixelPack::installImageProvider(QQmlEngine &engine) {
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("assets"), new AssetImageProvider);
}
