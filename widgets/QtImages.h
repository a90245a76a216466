#pragma once

#include <QCursor>
#include <QImage>

namespace cubiscope {

class MaskedImage;
class Raster;

// A masked picture as an image with alpha: opaque pixels keep their colour, transparent ones
// become fully transparent.
QImage toQImage(const MaskedImage &image);

// A copy of a raster's pixels.
QImage toQImage(const Raster &raster);

// A two-colour cursor from a picture of black and transparent pixels.
QCursor toCursor(const MaskedImage &image, int hotX, int hotY);

} // namespace cubiscope
