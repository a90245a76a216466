#include "CrispPainting.h"

#include "core/PixelBlocks.h"

#include <QPaintDevice>
#include <QPainter>
#include <QWidget>
#include <QtMath>

#include <vector>

namespace cubiscope {
namespace {

// The image pixel shown at each device pixel from `first` up to `end`, for an image whose pixel
// 0 is logical pixel `origin` of the window.
std::vector<int> imagePixels(const PixelBlocks &blocks, int origin, int first, int end)
{
    std::vector<int> pixels;
    pixels.reserve(static_cast<std::size_t>(end - first));
    for (int device = first; device < end; ++device)
        pixels.push_back(blocks.logicalAt(device) - origin);
    return pixels;
}

} // namespace

void drawCrisp(QPainter &painter, QPoint topLeft, const QImage &image, QRect source)
{
    source = source.intersected(image.rect());
    if (source.isEmpty())
        return;
    const PixelBlocks blocks(painter.device()->devicePixelRatio());
    const QTransform moved = painter.worldTransform();
    if (blocks.whole() || moved.type() > QTransform::TxTranslate) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(topLeft + source.topLeft(), source.size()), image, source);
        painter.restore();
        return;
    }
    painter.save();
    painter.resetTransform();
    // Where the paint device's logical pixels start: the widget's place in its window, or none
    // where the widget is drawn on a picture of its own.
    const QTransform toDevice = painter.deviceTransform();
    const double scale = blocks.scale();
    const QPoint origin(qRound(toDevice.dx() / scale) + qRound(moved.dx()) + topLeft.x(),
                        qRound(toDevice.dy() / scale) + qRound(moved.dy()) + topLeft.y());
    const QRect drawn = source.adjusted(-1, -1, 1, 1).intersected(image.rect());
    const QRect device(
        QPoint(blocks.edge(origin.x() + drawn.left()), blocks.edge(origin.y() + drawn.top())),
        QPoint(blocks.edge(origin.x() + drawn.right() + 1) - 1,
               blocks.edge(origin.y() + drawn.bottom() + 1) - 1));
    const std::vector<int> columns =
        imagePixels(blocks, origin.x(), device.left(), device.right() + 1);
    const std::vector<int> rows =
        imagePixels(blocks, origin.y(), device.top(), device.bottom() + 1);
    const QImage pixels =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    QImage blocksImage(device.size(), pixels.format());
    for (int y = 0; y < device.height(); ++y) {
        const auto *from =
            reinterpret_cast<const QRgb *>(pixels.constScanLine(rows[static_cast<std::size_t>(y)]));
        auto *to = reinterpret_cast<QRgb *>(blocksImage.scanLine(y));
        for (int x = 0; x < device.width(); ++x)
            to[x] = from[columns[static_cast<std::size_t>(x)]];
    }
    // One unit of the painter now is one device pixel, counted from the window's corner.
    painter.setWorldTransform(
        QTransform(1 / scale, 0, 0, 1 / scale, -toDevice.dx() / scale, -toDevice.dy() / scale));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(device.topLeft(), blocksImage);
    painter.restore();
}

QPoint crispPixelAt(const QWidget &widget, QPoint topLeft, QPointF inWindow)
{
    const PixelBlocks blocks(widget.devicePixelRatioF());
    const QPoint origin = widget.mapTo(widget.window(), topLeft);
    const double scale = blocks.scale();
    return {blocks.logicalAt(qFloor(inWindow.x() * scale)) - origin.x(),
            blocks.logicalAt(qFloor(inWindow.y() * scale)) - origin.y()};
}

} // namespace cubiscope
