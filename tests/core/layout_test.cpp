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

// Every control must lie inside the client area whatever frame the window manager draws.
TEST(MainLayout, KeepsThePanelsInsideTheClientAreaOfAnyFrame)
{
    struct Case {
        int frameWidth, frameHeight;
        LayoutSize size;
    };
    // A 1024 × 742 work area, as a desktop with a bottom panel leaves.
    const Case cases[] = {
        {0, 0, {1024, 742}},   // no window manager: the outer size is the client size
        {2, 21, {1024, 742}},  // a thin frame: the formulas as they stand
        {6, 25, {1024, 742}},  // the design frame
        {10, 29, {1020, 738}}, // thicker: the margins below and beside the panels are kept
        {0, 37, {1024, 730}},  // a tall title bar
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameWidth << " x " << c.frameHeight);
        const LayoutSize size = layoutSize(1024, 742, c.frameWidth, c.frameHeight);
        EXPECT_EQ(size, c.size);
        const MainLayout layout = mainLayout(size.width, size.height);
        const Rect client{0, 0, 1024 - c.frameWidth, 742 - c.frameHeight};
        for (const Rect &panel :
             {layout.buttonPanel, layout.erasePanel, layout.controlPanel, layout.imageBorderBevel})
            EXPECT_EQ(panel.intersected(client), panel);
    }
}

// A layout that begins further in the client area (the window's left or top lies off the screen)
// moves the panels, the frame and the drawing area with it; the buttons keep their places in
// their panels.
TEST(MainLayout, BeginsAtTheOriginItIsGiven)
{
    const MainLayout layout = mainLayout(LayoutSize{1024, 768, {300, 40}});
    EXPECT_EQ(layout.window, (Rect{300, 40, 1024, 768}));
    EXPECT_EQ(layout.imageBorderBevel, (Rect{308, 48, 1002, 516}));
    EXPECT_EQ(layout.image, (Rect{316, 56, 986, 500}));
    EXPECT_EQ(layout.buttonPanel, (Rect{308, 574, 777, 201}));
    EXPECT_EQ(layout.erasePanel, (Rect{1196, 574, 113, 73}));
    EXPECT_EQ(layout.controlPanel, (Rect{1196, 670, 113, 105}));
    EXPECT_EQ(layout.exit, (Rect{8, 72, 97, 25}));
}

// However small a tiling window manager makes the window, no panel lies above its top or left of
// its left edge, and Save Image, Help & About and Exit stay in any window of at least 113 × 105;
// sizes the formulas can take keep their places.
TEST(MainLayout, KeepsThePanelsInSmallWindows)
{
    const MainLayout small = mainLayout(LayoutSize{200, 120, {5, 0}});
    EXPECT_EQ(small.buttonPanel, (Rect{13, 0, 777, 201}));
    EXPECT_EQ(small.erasePanel, (Rect{77, 0, 113, 73}));
    EXPECT_EQ(small.controlPanel, (Rect{77, 0, 113, 105}));
    EXPECT_EQ(mainLayout(LayoutSize{100, 300}).controlPanel, (Rect{0, 162, 113, 105}));
    EXPECT_EQ(mainLayout(LayoutSize{320, 240}).controlPanel, (Rect{192, 102, 113, 105}));
    for (int width = 113; width <= 1200; width += 7)
        for (int height = 105; height <= 900; height += 5) {
            const MainLayout layout = mainLayout(LayoutSize{width, height});
            const Rect window{0, 0, width, height};
            ASSERT_EQ(layout.controlPanel.intersected(window), layout.controlPanel)
                << width << " x " << height;
            for (const Rect &panel : {layout.buttonPanel, layout.erasePanel})
                ASSERT_TRUE(panel.x >= 0 && panel.y >= 0) << width << " x " << height;
        }
}

TEST(MainLayout, TakesTheAreaFromWhereTheWindowManagerPutTheWindow)
{
    const Rect available{0, 27, 1024, 741}; // below a 27-pixel panel
    struct Case {
        Point outerTopLeft;
        Rect area;
    };
    const Case cases[] = {
        {{0, 27}, {0, 27, 1024, 741}},  // where it was asked to go
        {{0, 32}, {0, 32, 1024, 736}},  // below a strip the window manager keeps
        {{5, 32}, {5, 32, 1019, 736}},  // and a hidden border
        {{64, 91}, {64, 91, 960, 677}}, // as far as it is still taken for a corner
        {{0, 26}, {0, 26, 1024, 742}},  // a border just beyond the area
        {{65, 27}, {0, 27, 1024, 741}}, // placed elsewhere: the window is to be moved
        {{0, 22}, {0, 27, 1024, 741}},  // over the panel
        {{300, 200}, {0, 27, 1024, 741}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowArea(available, c.outerTopLeft), c.area)
            << c.outerTopLeft.x << ", " << c.outerTopLeft.y;
}
