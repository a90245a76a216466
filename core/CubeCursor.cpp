#include "CubeCursor.h"

#include <cstdlib>

namespace cubiscope {

MaskedImage cubeCursorImage()
{
    // Lines one pixel wide that step two columns per row: a top rhombus with corners (15, 0),
    // (30, 7), (15, 14) and (0, 7), vertical edges at x = 0 and x = 30 (rows 7..23) and x = 15
    // (rows 14..31), and bottom edges meeting at (15, 31).
    MaskedImage cursor(CubeCursorSize, CubeCursorSize);
    auto black = [&](int x, int y) { cursor.setOpaque(x, y, colours::Black); };
    auto span = [&](int from, int to, int y) {
        for (int x = from; x <= to; ++x)
            black(x, y);
    };

    span(14, 16, 0);
    for (int y = 1; y <= 7; ++y) { // upper edges of the rhombus
        const int outer = 14 - 2 * y;
        span(outer, outer + 1, y);
        span(29 - outer, 30 - outer, y);
    }
    for (int y = 8; y <= 13; ++y) { // lower edges of the rhombus, inside the side edges
        const int inner = 2 * y - 14;
        span(inner, inner + 1, y);
        span(29 - inner, 30 - inner, y);
    }
    span(14, 16, 14);
    for (int y = 7; y <= 23; ++y) {
        black(0, y);
        black(30, y);
    }
    for (int y = 14; y <= 31; ++y)
        black(15, y);
    for (int y = 24; y <= 29; ++y) { // bottom edges
        const int outer = 2 * y - 47;
        span(outer, outer + 1, y);
        span(29 - outer, 30 - outer, y);
    }
    span(13, 17, 30);
    return cursor;
}

} // namespace cubiscope
