#include "QtImages.h"

#include "core/Geometry.h"
#include "core/MaskedImage.h"
#include "core/Raster.h"

#include <QBitmap>

namespace cubiscope {

QRect toQRect(const Rect &r)
{
    return {r.x, r.y, r.width, r.height};
}

Rect toRect(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QColor toQColor(Rgb colour)
{
    return QColor(static_cast<int>(redOf(colour)), static_cast<int>(greenOf(colour)),
                  static_cast<int>(blueOf(colour)));
}

QImage toQImage(const MaskedImage &image)
{
    QImage result(image.width(), image.height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = image.isOpaque(x, y) ? (0xFF000000u | image.colour(x, y)) : 0u;
    }
    return result;
}

QImage toQImage(const Raster &raster)
{
    QImage result(raster.width(), raster.height(), QImage::Format_RGB32);
    for (int y = 0; y < raster.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const Rgb *source = raster.scanLine(y);
        for (int x = 0; x < raster.width(); ++x)
            line[x] = 0xFF000000u | source[x];
    }
    return result;
}

QCursor toCursor(const MaskedImage &image, int hotX, int hotY)
{
    // In a cursor bitmap 1 is black; in its mask 1 is opaque. A new one-bit image has black at
    // index 0, which QBitmap would invert: give both the bitmap's own colours, white at 0 and
    // black at 1, so that the bits arrive as set here.
    QImage shape(image.width(), image.height(), QImage::Format_MonoLSB);
    QImage mask(image.width(), image.height(), QImage::Format_MonoLSB);
    const QList<QRgb> bitmapColours{qRgb(255, 255, 255), qRgb(0, 0, 0)};
    shape.setColorTable(bitmapColours);
    mask.setColorTable(bitmapColours);
    shape.fill(0);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.isOpaque(x, y)) {
                mask.setPixel(x, y, 1);
                shape.setPixel(x, y, image.colour(x, y) == colours::Black ? 1 : 0);
            }
        }
    }
    return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), hotX, hotY);
}

} // namespace cubiscope
