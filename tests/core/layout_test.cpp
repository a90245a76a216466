#include "core/Layout.h"

#include <gtest/gtest.h>

using namespace cubiscope;

TEST(MainLayout, FollowsTheScreenSize)
{
    struct Case {
        int width, height;
        Rect bevel, image, buttonPanel, erasePanel, controlPanel;
    };
    // clang-format off
    const Case cases[] = {
        {1024, 768, {8, 8, 1002, 516}, {16, 16, 986, 500}, {8, 534, 777, 201}, {896, 534, 113, 73}, {896, 630, 113, 105}},
        {800,  600, {8, 8, 778, 348},  {16, 16, 762, 332}, {8, 366, 777, 201}, {672, 366, 113, 73}, {672, 462, 113, 105}},
        {1280, 1024, {8, 8, 1258, 772}, {16, 16, 1242, 756}, {8, 790, 777, 201}, {1152, 790, 113, 73}, {1152, 886, 113, 105}},
        {640,  480, {8, 8, 618, 228},  {16, 16, 602, 212}, {8, 246, 777, 201}, {512, 246, 113, 73}, {512, 342, 113, 105}},
        // Too small for a drawing area: it is kept at one pixel rather than none.
        {38,   268, {8, 8, 17, 17},    {16, 16, 1, 1},     {8, 34, 777, 201},  {-90, 34, 113, 73},  {-90, 130, 113, 105}},
        {0,    0,   {8, 8, 17, 17},    {16, 16, 1, 1},     {8, -234, 777, 201}, {-128, -234, 113, 73}, {-128, -138, 113, 105}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const MainLayout layout = mainLayout(c.width, c.height);
        EXPECT_EQ(layout.window, (Rect{0, 0, c.width, c.height}));
        EXPECT_EQ(layout.imageBorderBevel, c.bevel);
        EXPECT_EQ(layout.image, c.image);
        EXPECT_EQ(layout.buttonPanel, c.buttonPanel);
        EXPECT_EQ(layout.erasePanel, c.erasePanel);
        EXPECT_EQ(layout.controlPanel, c.controlPanel);
    }
}
