#pragma once

#include "core/Raster.h"

namespace cubiscope::test {

// The picture that the save probe writes: every pixel differs from its neighbours, so a file
// flipped, shifted or cut short does not match it.
inline Raster probePicture(int width, int height)
{
    Raster picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, rgb(x, y, x + y));
    return picture;
}

} // namespace cubiscope::test
