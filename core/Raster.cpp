#include "Raster.h"

#include "MaskedImage.h"

#include <algorithm>

namespace cubiscope {

Raster::Raster(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
               colours::White)
{}

Raster::Raster(int width, int height, Rgb colour) : Raster(width, height)
{
    m_fillColour = colour;
    std::fill(m_pixels.begin(), m_pixels.end(), colour);
}

void Raster::setPixel(int x, int y, Rgb colour)
{
    if (contains(x, y))
        m_pixels[index(x, y)] = colour;
}

void Raster::fillRect(Rect area)
{
    const Rect clipped = area.intersected(bounds());
    for (int y = clipped.y; y < clipped.bottom(); ++y) {
        Rgb *row = m_pixels.data() + index(clipped.x, y);
        std::fill(row, row + clipped.width, m_fillColour);
    }
}

Rect Raster::floodFill(int x, int y, Rgb target)
{
    if (!contains(x, y) || pixel(x, y) != target || target == m_fillColour)
        return {};

    // Scanline fill with runs that remember their direction. A stack entry is a run of row `y`
    // that has just been filled, and the direction `dy` of the row next to it that is still to be
    // explored along the run. Exploring that row fills each run of `target` found under the
    // parent run and pushes it onward in the same direction; only the parts of such a run that
    // reach beyond the parent run's ends are pushed back the other way, since the rest of the
    // row behind it has been explored already. So each pixel is read a bounded number of times
    // and painted once, and the explicit stack replaces recursion.
    struct Run {
        int y;
        int left;
        int right;
        int dy;
    };
    std::vector<Run> stack;
    auto push = [&](int row, int left, int right, int dy) {
        if (row + dy >= 0 && row + dy < m_height)
            stack.push_back({row, left, right, dy});
    };
    // The seed's own row is explored first, as if a run of one pixel below it had been filled.
    push(y, x, x, 1);
    push(y + 1, x, x, -1);

    int minX = x, maxX = x, minY = y, maxY = y;
    while (!stack.empty()) {
        const Run parent = stack.back();
        stack.pop_back();
        const int row = parent.y + parent.dy;
        Rgb *line = m_pixels.data() + index(0, row);

        int start = -1; // where the run of `target` being followed began
        int at = parent.left;
        if (line[at] == target) {
            start = at;
            while (start > 0 && line[start - 1] == target)
                --start;
            if (start < parent.left)
                push(row, start, parent.left - 1, -parent.dy);
        }
        while (true) {
            if (start >= 0) {
                int end = at; // first pixel after the run
                while (end < m_width && line[end] == target)
                    ++end;
                std::fill(line + start, line + end, m_fillColour);
                minX = std::min(minX, start);
                maxX = std::max(maxX, end - 1);
                minY = std::min(minY, row);
                maxY = std::max(maxY, row);
                push(row, start, end - 1, parent.dy);
                if (end - 1 > parent.right)
                    push(row, parent.right + 1, end - 1, -parent.dy);
                at = end;
            }
            // The next run of `target` under the parent run, if any.
            ++at;
            while (at <= parent.right && line[at] != target)
                ++at;
            if (at > parent.right)
                break;
            start = at;
        }
    }
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

Rect Raster::drawMasked(const MaskedImage &image, int left, int top)
{
    const Rect covered = Rect{left, top, image.width(), image.height()}.intersected(bounds());
    for (int y = covered.y; y < covered.bottom(); ++y) {
        Rgb *row = m_pixels.data() + index(0, y);
        for (int x = covered.x; x < covered.right(); ++x) {
            if (image.isOpaque(x - left, y - top))
                row[x] = image.colour(x - left, y - top);
        }
    }
    return covered;
}

} // namespace cubiscope
