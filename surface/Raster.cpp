#include "Raster.h"

#include "MaskedImage.h"

#include <algorithm>

namespace cubiscope {

Raster::Raster(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
               colours::White)
{}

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

    // Span fill: each popped seed grows into the whole run of `target` on its row, which is
    // painted at once; the rows above and below are then scanned along that run and one seed
    // is pushed per run of `target` found there. Every pixel is painted once and read a bounded
    // number of times, and the explicit stack replaces recursion.
    struct Seed {
        int x;
        int y;
    };
    std::vector<Seed> stack;
    stack.push_back({x, y});

    int minX = x, maxX = x, minY = y, maxY = y;
    auto pushRuns = [&](int left, int right, int row) {
        if (row < 0 || row >= m_height)
            return;
        const Rgb *line = m_pixels.data() + index(0, row);
        int i = left;
        while (i <= right) {
            while (i <= right && line[i] != target)
                ++i;
            if (i > right)
                break;
            stack.push_back({i, row});
            while (i <= right && line[i] == target)
                ++i;
        }
    };

    while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        Rgb *line = m_pixels.data() + index(0, seed.y);
        if (line[seed.x] != target)
            continue; // painted through another seed meanwhile
        int left = seed.x;
        while (left > 0 && line[left - 1] == target)
            --left;
        int right = seed.x;
        while (right + 1 < m_width && line[right + 1] == target)
            ++right;
        std::fill(line + left, line + right + 1, m_fillColour);

        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, seed.y);
        maxY = std::max(maxY, seed.y);

        pushRuns(left, right, seed.y - 1);
        pushRuns(left, right, seed.y + 1);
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
