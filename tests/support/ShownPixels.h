#pragma once

// What the screen shows, as pictures to compare with the drawing's own.

#include "core/Raster.h"

class QImage;
class QWidget;

namespace cubiscope::test {

// The colours of an image, one picture pixel per image pixel; alpha is dropped.
Raster toRaster(const QImage &image);

// The pixels that the widget's window shows where the widget stands. They change only when the
// window repaints, unlike QWidget::grab, which paints the widget afresh.
Raster shownPixels(const QWidget &widget);

} // namespace cubiscope::test
