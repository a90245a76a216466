#pragma once

namespace cubiscope {

// Logical pixels (the picture's, one per picture pixel) as blocks of device pixels at a scale
// that may be fractional. Logical pixel n covers the device pixels from edge(n) up to, not
// including, edge(n + 1): a whole block, the scale rounded down or up, so that every device pixel
// shows exactly one logical pixel and nothing is blended. The edges are the logical edges scaled
// and rounded to the nearest device pixel, halves up, as the toolkit rounds the rectangles it
// fills, so that the blocks meet what it draws beside them. At a whole scale every block is that
// many device pixels across.
class PixelBlocks {
public:
    // A scale that is not a positive number counts as 1.
    explicit PixelBlocks(double scale);

    double scale() const { return m_scale; }
    bool whole() const;

    // The first device pixel of logical pixel n (n may be negative).
    int edge(int logical) const;
    // The logical pixel whose block holds device pixel d.
    int logicalAt(int device) const;

private:
    double m_scale = 1;
};

} // namespace cubiscope
