/*
 * Compares the cube cursor's image pixel by pixel with a table of its black columns. For each
 * pixel the table yields whether it should be black; the image must be opaque exactly there, and
 * black where it is opaque. The checks in the loop are fatal, so the test stops at the first wrong
 * pixel and names its column and row.
 */
#include "core/Colours.h"
#include "core/CubeCursor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace cubiscope;

// The cursor's black pixels row by row, as inclusive column ranges; every other pixel is
// transparent.
TEST(CubeCursor, MatchesTheRowTable)
{
    using Ranges = std::vector<std::pair<int, int>>;
    // Each row mirrors around column 15, as {12, 13} and {17, 18} do, so column 31 stays
    // transparent throughout.
    const Ranges rows[32] = {
        {{14, 16}},
        {{12, 13}, {17, 18}},
        {{10, 11}, {19, 20}},
        {{8, 9}, {21, 22}},
        {{6, 7}, {23, 24}},
        {{4, 5}, {25, 26}},
        {{2, 3}, {27, 28}},
        {{0, 1}, {29, 30}},
        {{0, 0}, {2, 3}, {27, 28}, {30, 30}},
        {{0, 0}, {4, 5}, {25, 26}, {30, 30}},
        {{0, 0}, {6, 7}, {23, 24}, {30, 30}},
        {{0, 0}, {8, 9}, {21, 22}, {30, 30}},
        {{0, 0}, {10, 11}, {19, 20}, {30, 30}},
        {{0, 0}, {12, 13}, {17, 18}, {30, 30}},
        {{0, 0}, {14, 16}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{0, 0}, {15, 15}, {30, 30}},
        {{1, 2}, {15, 15}, {28, 29}},
        {{3, 4}, {15, 15}, {26, 27}},
        {{5, 6}, {15, 15}, {24, 25}},
        {{7, 8}, {15, 15}, {22, 23}},
        {{9, 10}, {15, 15}, {20, 21}},
        {{11, 12}, {15, 15}, {18, 19}},
        {{13, 17}},
        {{15, 15}},
    };
    const MaskedImage cursor = cubeCursorImage();
    // The size comes first, since the loops and the table assume 32 rows of 32.
    ASSERT_EQ(cursor.width(), 32);
    ASSERT_EQ(cursor.height(), 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool black = false;
            for (const auto &[from, to] : rows[y])
                black = black || (from <= x && x <= to);
            ASSERT_EQ(cursor.isOpaque(x, y), black) << x << "," << y;
            // Colour matters only under an opaque pixel.
            if (black) {
                ASSERT_EQ(cursor.colour(x, y), colours::Black) << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(cursor.isOpaque(0, 0)) << "the hot spot is transparent";
}
