#include "core/PixelBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace cubiscope;

// At every scale each logical pixel is a whole block of the scale rounded down or up, laid one
// after another from device pixel 0, never half a device pixel from where the exact scale puts
// it, and every device pixel maps back to the logical pixel whose block holds it.
TEST(PixelBlocks, TileTheDevicePixelsWithWholeBlocks)
{
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const PixelBlocks blocks(scale);
        EXPECT_EQ(blocks.whole(), scale == std::floor(scale));
        EXPECT_EQ(blocks.edge(0), 0);
        const int first = -40;
        const int last = 400;
        // Which logical pixel covers each device pixel, from the blocks alone.
        std::vector<int> owner;
        for (int n = first; n < last; ++n) {
            const int start = blocks.edge(n);
            const int end = blocks.edge(n + 1);
            const int size = end - start;
            EXPECT_TRUE(size == static_cast<int>(std::floor(scale)) ||
                        size == static_cast<int>(std::ceil(scale)))
                << "block " << n << " is " << size << " device pixels";
            EXPECT_LE(std::abs(start - n * scale), 0.5) << "block " << n;
            owner.insert(owner.end(), static_cast<std::size_t>(size), n);
        }
        for (std::size_t i = 0; i < owner.size(); ++i) {
            const int device = blocks.edge(first) + static_cast<int>(i);
            EXPECT_EQ(blocks.logicalAt(device), owner[i]) << "device pixel " << device;
        }
    }
}

// The blocks' sizes in their repeating order, as a user sees them.
TEST(PixelBlocks, SizesRepeatInTheScalesPattern)
{
    struct Case {
        double scale;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {1.0, {1, 1, 1, 1, 1, 1, 1, 1}}, {1.25, {1, 2, 1, 1, 1, 2, 1, 1}},
        {1.5, {2, 1, 2, 1, 2, 1, 2, 1}}, {1.75, {2, 2, 1, 2, 2, 2, 1, 2}},
        {2.0, {2, 2, 2, 2, 2, 2, 2, 2}}, {3.0, {3, 3, 3, 3, 3, 3, 3, 3}},
    };
    for (const Case &c : cases) {
        const PixelBlocks blocks(c.scale);
        std::vector<int> sizes;
        for (int n = 0; n < static_cast<int>(c.sizes.size()); ++n)
            sizes.push_back(blocks.edge(n + 1) - blocks.edge(n));
        EXPECT_EQ(sizes, c.sizes) << c.scale;
    }
}

TEST(PixelBlocks, ScalesThatAreNotPositiveNumbersCountAsOne)
{
    for (const double scale : {0.0, -1.5, std::nan(""), HUGE_VAL}) {
        const PixelBlocks blocks(scale);
        EXPECT_EQ(blocks.scale(), 1.0);
        EXPECT_EQ(blocks.edge(7), 7);
        EXPECT_EQ(blocks.logicalAt(-3), -3);
    }
}
