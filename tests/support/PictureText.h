#pragma once

// Small pictures written as text, one character a pixel, for readable whole-picture fixtures:
// '.' silver, 'W' white, 'R' red, 'G' green, 'B' blue, 'K' black, 'r' a red one step off pure,
// and the greys of 3-D edges: 'm' light grey (223), 'g' grey (128), 'd' dark grey (64).

#include "core/Raster.h"

#include <ostream>
#include <string>
#include <vector>

namespace cubiscope::test {

Raster pictureFromText(const std::vector<std::string> &rows);
std::vector<std::string> pictureToText(const Raster &picture);

// Empty when the pictures are equal; otherwise their sizes or how many pixels differ and where
// the first few are, for failure messages: EXPECT_EQ(pictureDifference(a, b), "").
std::string pictureDifference(const Raster &actual, const Raster &expected);

// A part of a picture; pixels outside the picture are white, as in a new picture.
Raster crop(const Raster &picture, Rect area);

// Writes a picture as a binary PPM file; true when it was written whole.
bool writePpm(const Raster &picture, const std::string &path);

} // namespace cubiscope::test

namespace cubiscope {
// What a failed comparison of two pictures prints: the size and the colour of the first pixel.
void PrintTo(const Raster &picture, std::ostream *out);
} // namespace cubiscope
