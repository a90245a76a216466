/*
 * Reads back what the screen shows of a widget: shownPixels grabs the widget's rectangle out of
 * its top-level window, and toRaster copies the image into a Raster pixel by pixel.
 */
#include "ShownPixels.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace cubiscope::test {

Raster toRaster(const QImage &image)
{
    Raster picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            picture.setPixel(x, y, rgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
    return picture;
}

Raster shownPixels(const QWidget &widget)
{
    const QWidget *window = widget.window();
    // grabWindow counts its offset from the window's own corner, so the widget's origin is mapped
    // to the window, not to the screen.
    const QPoint at = widget.mapTo(window, QPoint(0, 0));
    const QPixmap shown = widget.screen()->grabWindow(window->winId(), at.x(), at.y(),
                                                      widget.width(), widget.height());
    return toRaster(shown.toImage());
}

} // namespace cubiscope::test
