/*
 * Runs the program on an Xvfb screen, compares its drawing area pixel for pixel with a computed
 * blank picture, then ends it with Esc.
 */
#include "core/Lattice.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace cubiscope;
using namespace std::chrono_literals;

TEST(EndToEnd, ShowsTheBlankPictureAndEndsOnEsc)
{
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);

    // The place is worked out from the screen size alone, so these numbers must match the
    // session's.
    const Rect drawingArea = test::ScreenPlaces(1024, 768).drawingArea();
    const Raster expected = blankPicture(drawingArea.width, drawingArea.height);
    const Raster shown = session.waitForScreen(
        drawingArea, [&](const Raster &shot) { return shot == expected; }, 20s);
    // Compared again because the wait may end without a match.
    EXPECT_EQ(test::pictureDifference(shown, expected), "");
    // The window's silver shows round the drawing area.
    EXPECT_EQ(session.screenshot({3, 3, 1, 1}).pixel(0, 0), colours::Silver);

    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);
}
