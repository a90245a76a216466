#include "core/Lattice.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/TriBarPicture.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

// Screen positions on a 1024 × 768 screen, where the window covers the screen from (0, 0).
const test::ScreenPlaces Places(1024, 768);

// A point inside the cell, where the user would click.
Point cellCentre(Cell cell)
{
    return Places.inPicture({GridStepX * cell.c + 15, GridStepY * cell.d + 8});
}

} // namespace

// Draws the tri-bar of the About page with the mouse, choosing each cube on the palette, erases
// one cube, and compares the drawing area on the screen with the picture the rules give.
TEST(EndToEnd, DrawsATriBarAndErasesACube)
{
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);

    const Rect drawingArea = Places.drawingArea();
    Raster expected = blankPicture(drawingArea.width, drawingArea.height);
    auto screenShows = [&](const Raster &picture) {
        return session.waitForScreen(
            drawingArea, [&](const Raster &shot) { return shot == picture; }, 20s);
    };
    Raster screen = screenShows(expected);
    ASSERT_EQ(test::pictureDifference(screen, expected), "") << "the blank picture did not show";

    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    int chosen = -1;
    for (const RecipeStep &cube : triBarSteps()) {
        if (cube.shape != chosen) {
            const Point button = Places.paletteButton(cube.shape);
            session.click(button.x, button.y);
            chosen = cube.shape;
        }
        const Point at = cellCentre(cube.cell);
        session.click(at.x, at.y);
        stampShape(expected, sprites[cube.shape], cube.cell);
    }
    screen = screenShows(expected);
    ASSERT_EQ(test::pictureDifference(screen, expected), "") << "the tri-bar";

    // The eraser, then a press on the cube at the bottom corner.
    const Point eraser = Places.eraseCube();
    session.click(eraser.x, eraser.y);
    const Point bottom = cellCentre({3, 7});
    session.click(bottom.x, bottom.y);
    eraseCube(expected, {3, 7});
    screen = screenShows(expected);
    EXPECT_EQ(test::pictureDifference(screen, expected), "") << "after erasing";

    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);
}
