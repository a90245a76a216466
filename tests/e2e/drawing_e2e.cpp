#include "core/PaletteLayout.h"
#include "core/ShapeSprite.h"
#include "support/PictureText.h"
#include "support/XSession.h"
#include "core/Lattice.h"
#include "core/Stamping.h"

#include <gtest/gtest.h>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

// Screen positions on a 1024 × 768 screen, where the window covers the screen from (0, 0).
constexpr Point DrawingArea{16, 16};
constexpr Point ButtonPanel{8, 534};
constexpr Point EraseCubeCentre{896 + 8 + 48, 534 + 40 + 12};

Point paletteButtonCentre(int shape)
{
    const Rect r = paletteButtonGeometry(shape);
    return {ButtonPanel.x + r.x + r.width / 2, ButtonPanel.y + r.y + r.height / 2};
}

// A point inside the cell, where the user would click.
Point cellCentre(Cell cell)
{
    return {DrawingArea.x + GridStepX * cell.c + 15, DrawingArea.y + GridStepY * cell.d + 8};
}

} // namespace

// Draws the tri-bar of the About page with the mouse, choosing each cube on the palette, erases
// one cube, and compares the drawing area on the screen with the picture the rules give.
TEST(EndToEnd, DrawsATriBarAndErasesACube)
{
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);

    Raster expected(986, 500);
    paintBlankPicture(expected);
    const Rect drawingArea{DrawingArea.x, DrawingArea.y, 986, 500};
    auto screenShows = [&](const Raster &picture) {
        return session.waitForScreen(
            [&](const Raster &shot) { return test::crop(shot, drawingArea) == picture; }, 20s);
    };
    Raster screen = screenShows(expected);
    ASSERT_EQ(test::pictureDifference(test::crop(screen, drawingArea), expected), "")
        << "the blank picture did not show";

    struct Cube {
        Cell cell;
        int shape;
    };
    const Cube triBar[] = {
        {{1, 3}, 0}, {{0, 4}, 0}, {{1, 5}, 0}, {{2, 6}, 0}, {{3, 7}, 0},
        {{3, 5}, 0}, {{3, 3}, 0}, {{3, 1}, 0}, {{2, 2}, 1},
    };
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    int chosen = -1;
    for (const Cube &cube : triBar) {
        if (cube.shape != chosen) {
            const Point button = paletteButtonCentre(cube.shape);
            session.click(button.x, button.y);
            chosen = cube.shape;
        }
        const Point at = cellCentre(cube.cell);
        session.click(at.x, at.y);
        stampShape(expected, sprites[cube.shape], cube.cell);
    }
    screen = screenShows(expected);
    ASSERT_EQ(test::pictureDifference(test::crop(screen, drawingArea), expected), "")
        << "the tri-bar";

    // The eraser, then a press on the cube at the bottom corner.
    session.click(EraseCubeCentre.x, EraseCubeCentre.y);
    const Point bottom = cellCentre({3, 7});
    session.click(bottom.x, bottom.y);
    eraseCube(expected, {3, 7});
    screen = screenShows(expected);
    EXPECT_EQ(test::pictureDifference(test::crop(screen, drawingArea), expected), "")
        << "after erasing";

    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);
}
