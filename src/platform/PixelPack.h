#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

class QQmlEngine;

/// Image assets decoded at build time. Beside an image asset ":/assets/x.png" the build stores
/// ":/assets/x.png.pixels": its frames as premultiplied ARGB32 pixels, so showing it needs no image
/// decoder. Qt 6.4 opens every image-format plugin on the first decode (SVG, GIF, ICO, JPEG and what
/// else is installed), which start-up cannot afford before its first frame. Without a readable
/// pack the asset itself is decoded, so nothing is ever missing, only slower.
namespace PixelPack {
/// The pack's frames, largest last; empty when there is no pack or it is malformed.
QList<QImage> frames(const QString &assetPath);
/// The asset at `requested` size (its largest frame when the size is not valid), scaled smoothly
/// from the smallest frame that is at least as large.
QImage image(const QString &assetPath, const QSize &requested = QSize());
/// An icon with one pixmap per frame.
QIcon icon(const QString &assetPath);
/// Serves "image://assets/NAME" from ":/assets/NAME" through its pack.
void installImageProvider(QQmlEngine &engine);
} // namespace PixelPack
