#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

namespace cubiscope {

// Pictures drawn one picture pixel per logical pixel at any scale, fractional ones included:
// every picture pixel a whole block of device pixels (core/PixelBlocks.h) on the window's grid,
// so that no colour is blended and the blocks meet what the toolkit draws beside them.

// Draws the part `source` of `image` (32 bits a pixel, alpha none or whole) with the image's
// top-left corner at `topLeft` in the painter's coordinates, which may only be moved from the
// widget's own. At a whole scale this is the toolkit's own unsmoothed drawing. Draws one picture
// pixel more round `source` where the image has it, so that the device pixels shared with a
// neighbour are painted whichever way the toolkit rounds the area being repainted.
void drawCrisp(QPainter &painter, QPoint topLeft, const QImage &image, QRect source);

// The picture pixel of a picture drawn at `topLeft` in `widget` (as drawCrisp draws it) that lies
// under a pointer at `inWindow`, a position in the widget's window in logical pixels: the one
// whose block holds the device pixel under the pointer.
QPoint crispPixelAt(const QWidget &widget, QPoint topLeft, QPointF inWindow);

} // namespace cubiscope
