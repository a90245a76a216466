#include "DrawingArea.h"

#include "CrispPainting.h"
#include "core/Raster.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace cubiscope {

DrawingArea::DrawingArea(const Raster &picture, QWidget *parent)
    : QWidget(parent), m_picture(picture)
{
    setAccessibleName(QStringLiteral("Drawing area"));
    setAccessibleDescription(
        QStringLiteral("A click on or near a dot of the grid places the chosen cube there; with "
                       "the eraser on, a click erases the cube under the pointer."));
    setMouseTracking(true);
    // Every paint covers the area wholly with the picture or the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
}

void DrawingArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (!m_shown || m_picture.width() == 0) {
        painter.fillRect(dirty, palette().color(QPalette::Window));
        return;
    }
    // The picture's memory, seen as an image without copying.
    const QImage image(reinterpret_cast<const uchar *>(m_picture.constBits()), m_picture.width(),
                       m_picture.height(), m_picture.width() * 4, QImage::Format_RGB32);
    const QRect shown = dirty.intersected(image.rect());
    // Whole picture pixels only: at a device pixel ratio above 1 each becomes a sharp block.
    drawCrisp(painter, QPoint(0, 0), image, shown);
    const QRegion outside = QRegion(dirty).subtracted(shown);
    for (const QRect &r : outside)
        painter.fillRect(r, palette().color(QPalette::Window));
}

namespace {

// The picture pixel under the pointer: rounding down keeps a position inside its pixel also when
// device pixels are finer than picture pixels. The toolkit rounds the position within the widget
// to whole pixels, which can name the next pixel; the position within the window keeps the
// fraction that was dropped. At a fractional scale the picture pixel is the one whose block
// holds the device pixel under the pointer.
QPoint picturePixel(const QWidget &area, const QMouseEvent *event)
{
    const QPointF inWindow = event->scenePosition();
    if (area.devicePixelRatioF() != qFloor(area.devicePixelRatioF()))
        return crispPixelAt(area, QPoint(0, 0), inWindow);
    const QPointF position = event->position() + (inWindow - QPointF(inWindow.toPoint()));
    return {qFloor(position.x()), qFloor(position.y())};
}

} // namespace

bool DrawingArea::inMargin(QPoint position) const
{
    return m_shown && rect().contains(position) &&
           (position.x() >= m_picture.width() || position.y() >= m_picture.height());
}

void DrawingArea::mousePressEvent(QMouseEvent *event)
{
    // Where the window manager has made the area larger than a picture that is kept, the margin
    // beyond the picture is not part of it.
    const QPoint at = picturePixel(*this, event);
    if (!inMargin(at))
        Q_EMIT pressed(at);
}

void DrawingArea::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT moved(picturePixel(*this, event));
}

} // namespace cubiscope
