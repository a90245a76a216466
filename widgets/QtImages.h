#pragma once

#include "core/Colours.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QRect>

namespace cubiscope {

class MaskedImage;
class Raster;
struct Rect;

// The same rectangles and colours in the toolkit's terms, and rectangles back.
QRect toQRect(const Rect &r);
Rect toRect(const QRect &r);
QColor toQColor(Rgb colour);

// A masked picture as an image with alpha: opaque pixels keep their colour, transparent ones
// become fully transparent.
QImage toQImage(const MaskedImage &image);

// A copy of a raster's pixels.
QImage toQImage(const Raster &raster);

// A two-colour cursor from a picture of black and transparent pixels.
QCursor toCursor(const MaskedImage &image, int hotX, int hotY);

} // namespace cubiscope
