#include "core/Lattice.h"
#include "support/BmpBytes.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/SaveDialogDriver.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace cubiscope;
using namespace std::chrono_literals;

TEST(EndToEnd, SavesThePictureThroughTheDialog)
{
    const test::Scratch scratch("save");
    ASSERT_FALSE(scratch.folder().empty());
    const std::filesystem::path folder = scratch.folder();
    const std::filesystem::path target = folder / "picture.bmp";

    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);

    const test::ScreenPlaces places(1024, 768);
    const Rect drawingArea = places.drawingArea();
    const Raster blank = blankPicture(drawingArea.width, drawingArea.height);
    const auto blankShown = [&](const Raster &shown) { return shown == blank; };
    session.waitForScreen(drawingArea, blankShown, 20s);
    const Point cube = places.inPicture({75, 40}); // a cube on the lattice
    session.click(cube.x, cube.y);
    const Raster drawn = session.waitForScreen(
        drawingArea, [&](const Raster &shown) { return shown != blank; }, 10s);
    ASSERT_NE(drawn, blank);

    const test::DialogSave saved =
        test::saveThroughDialog(session, places.saveImage(), target, 54 + 2960 * 500);
    ASSERT_EQ(saved.failure, "");
    EXPECT_EQ(saved.file.size(), 54u + 2960u * 500u);
    EXPECT_EQ(test::pictureDifference(test::bmpPicture(saved.file), drawn), "");
    EXPECT_TRUE(saved.closed) << "the Save As windows did not close";
    // The screen shows the same picture once the dialog has gone.
    const Raster after = session.waitForScreen(
        drawingArea, [&](const Raster &shown) { return shown == drawn; }, 10s);
    EXPECT_EQ(test::pictureDifference(after, drawn), "");

    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);
}
