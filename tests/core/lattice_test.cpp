/*
 * Checks the blank picture and the cell arithmetic behind it. The painted dots are compared with a
 * separately written lattice rule, whose own result is held to dot counts worked out by hand; the
 * last test covers the mapping from positions to cells, negative ones included, and from cells to
 * lattice points.
 */
#include "core/Lattice.h"
#include "core/Raster.h"

#include <gtest/gtest.h>

using namespace cubiscope;

namespace {

// The lattice written out independently: every 30th column of every 17th row, alternating.
bool onLattice(int x, int y)
{
    if (x % 30 != 0 || y % 17 != 0)
        return false;
    // Column and row must both be even or both odd: (30, 17) gives 1 and 1, a dot; (30, 0) gives 1
    // and 0, none.
    return (x / 30) % 2 == (y / 17) % 2;
}

} // namespace

TEST(BlankPicture, IsSilverWithWhiteDotsOnTheLatticeOnly)
{
    struct Case {
        // For 986 × 500, 17 even columns meet 15 even rows and 16 odd columns meet 15 odd rows:
        // 255 + 240 = 495 dots.
        int width, height, dots;
    };
    // 986 × 500 and 762 × 332 are the drawing areas of 1024 × 768 and 800 × 600 screens; at
    // 990 × 510 the column x = 990 and the row y = 510 lie just outside.
    const Case cases[] = {{986, 500, 495}, {762, 332, 260}, {990, 510, 495},
                          {991, 511, 527}, {1, 1, 1},       {31, 18, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Raster picture(c.width, c.height);
        paintBlankPicture(picture);
        EXPECT_EQ(picture.fillColour(), colours::Silver);
        int dots = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Rgb expected = onLattice(x, y) ? colours::White : colours::Silver;
                ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
                dots += expected == colours::White;
            }
        }
        EXPECT_EQ(dots, c.dots);
    }
}

TEST(BlankPicture, WorkedExamplePixels)
{
    Raster picture(986, 500);
    paintBlankPicture(picture);
    for (Point white : {Point{0, 0}, Point{60, 0}, Point{30, 17}, Point{960, 476}})
        EXPECT_EQ(picture.pixel(white.x, white.y), colours::White);
    for (Point silver : {Point{30, 0}, Point{0, 17}, Point{30, 34}})
        EXPECT_EQ(picture.pixel(silver.x, silver.y), colours::Silver);
}

TEST(Lattice, CellsTruncateTowardZero)
{
    struct Case {
        Point position;
        Cell cell;
        bool lattice;
    };
    // Rounding down instead would put (-1, 17) in cell (-1, 1), which is on the lattice, rather
    // than in (0, 1), which is not.
    const Case cases[] = {
        {{0, 0}, {0, 0}, true},     {{75, 40}, {2, 2}, true},   {{75, 20}, {2, 1}, false},
        {{30, 0}, {1, 0}, false},   {{29, 16}, {0, 0}, true},   {{59, 33}, {1, 1}, true},
        {{-29, -16}, {0, 0}, true}, {{-30, 0}, {-1, 0}, false}, {{-31, -17}, {-1, -1}, true},
        {{-1, 17}, {0, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y);
        EXPECT_EQ(cellAt(c.position.x, c.position.y), c.cell);
        EXPECT_EQ(isLatticeCell(c.cell), c.lattice);
    }
    // The point is the cell's lower right corner: (2 + 1) × 30 = 90 and (2 + 1) × 17 = 51.
    EXPECT_EQ(latticePoint({2, 2}), (Point{90, 51}));
    EXPECT_EQ(latticePoint({0, 0}), (Point{30, 17}));
}
