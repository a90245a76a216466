#include "core/PaletteLayout.h"

#include <gtest/gtest.h>

using namespace cubiscope;

// The palette's grid written out: which shape each of the 16 columns of the 4 rows holds.
TEST(PaletteLayout, EveryButtonStandsInItsCell)
{
    const int grid[4][16] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23},
        {8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31},
        {48, 49, 50, 51, 52, 53, 54, 55, 32, 33, 34, 35, 36, 37, 38, 39},
        {56, 57, 58, 59, 60, 61, 62, 63, 40, 41, 42, 43, 44, 45, 46, 47},
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 16; ++column) {
            const int shape = grid[row][column];
            int top = 8 + 48 * row;
            if (shape >= 49 && shape <= 63) // the lower left block but its first button
                top -= 1;
            const int width = shape == 33 ? 41 : 40;
            EXPECT_EQ(paletteButtonGeometry(shape), (Rect{8 + 48 * column, top, width, 42}))
                << "shape " << shape;
        }
    }
    EXPECT_EQ(paletteButtonGeometry(48).y, 104);
    EXPECT_EQ(paletteButtonGeometry(49).y, 103);
    EXPECT_EQ(paletteButtonGeometry(56).y, 151);
    EXPECT_EQ(paletteButtonGeometry(40).y, 152);
}
