#pragma once

#include "Colours.h"
#include "Geometry.h"

#include <cstddef>
#include <vector>

namespace cubiscope {

class MaskedImage;

// An off-screen picture of 0xFFRRGGBB words, row after row with no padding, and a fill colour
// (like a canvas brush) that rectangle fills and flood fills paint with. Every operation clips
// to the picture, so callers may pass any coordinates.
class Raster {
public:
    Raster() = default;
    // A new raster is white, with a white fill colour, as a freshly made bitmap is.
    Raster(int width, int height);
    // A raster of one colour, which is also its fill colour.
    Raster(int width, int height, Rgb colour);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rect bounds() const { return {0, 0, m_width, m_height}; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    Rgb pixel(int x, int y) const { return m_pixels[index(x, y)]; } // (x, y) must be inside
    void setPixel(int x, int y, Rgb colour);                        // outside: no change

    const Rgb *constBits() const { return m_pixels.data(); }
    Rgb *bits() { return m_pixels.data(); }
    const Rgb *scanLine(int y) const { return m_pixels.data() + index(0, y); }

    Rgb fillColour() const { return m_fillColour; }
    void setFillColour(Rgb colour) { m_fillColour = colour; }

    // Fills the rectangle, right and bottom edges excluded, with the fill colour.
    void fillRect(Rect area);

    // Replaces the colour of every pixel of exactly `target` that is joined to (x, y) through a
    // chain of such pixels sharing an edge, with the fill colour. Nothing happens when (x, y) is
    // outside or not `target`. Iterative and linear in the region's size. Returns the bounding
    // box of the changed pixels (empty when none changed).
    Rect floodFill(int x, int y, Rgb target);

    // Draws the opaque pixels of `image` with its top-left corner at (left, top); transparent
    // pixels leave the picture as it was. Returns the part of the picture that the image covers.
    Rect drawMasked(const MaskedImage &image, int left, int top);

    // Two rasters are equal when their pixels are; the fill colour does not count.
    friend bool operator==(const Raster &a, const Raster &b)
    {
        return a.m_width == b.m_width && a.m_height == b.m_height && a.m_pixels == b.m_pixels;
    }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_pixels;
    Rgb m_fillColour = colours::White;
};

} // namespace cubiscope
