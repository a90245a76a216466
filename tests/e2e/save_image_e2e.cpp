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

// A name in a folder that cannot be looked into, here a link that leads to itself, is refused in
// the dialog before any question, which stays open; nothing is written, and neither that nor the
// next Save Image puts a line on the console.
TEST(EndToEnd, RefusesAFolderThatLoopsBeforeAskingAndStaysQuiet)
{
    const test::Scratch scratch("save");
    ASSERT_FALSE(scratch.folder().empty());
    const std::filesystem::path loop = std::filesystem::path(scratch.folder()) / "loop";
    std::filesystem::create_symlink("loop", loop);

    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);
    const test::ScreenPlaces places(1024, 768);
    const Rect drawingArea = places.drawingArea();
    const Raster blank = blankPicture(drawingArea.width, drawingArea.height);
    ASSERT_EQ(session.waitForScreen(
                  drawingArea, [&](const Raster &shown) { return shown == blank; }, 20s),
              blank);
    const std::string before = session.programOutput();

    // The refusal comes up where the question would; its OK, unlike the question's Yes, leaves
    // the dialog open.
    ASSERT_EQ(test::askToSave(session, places.saveImage(), (loop / "picture.bmp").string()), "");
    session.key("Return");
    EXPECT_TRUE(session.waitForWindows("^Save As", 1, 20s, test::XSession::Keyboard::Anywhere))
        << "the dialog closed: the name was taken, not refused";
    // Keys go to the window under the pointer; the first Esc may close the name's completions
    // instead of the dialog.
    std::optional<test::WindowPlace> dialog;
    for (int i = 0; i < 3 && (dialog = session.windowPlace("^Save As")); ++i) {
        const Point middle = test::centreOf(dialog->client);
        session.xdotool(
            {"mousemove", "--sync", std::to_string(middle.x), std::to_string(middle.y)});
        session.key("Escape");
        session.waitForWindows("^Save As", 0, 5s, test::XSession::Keyboard::Anywhere);
    }
    ASSERT_FALSE(session.windowPlace("^Save As")) << "the dialog did not close";

    const Point saveImage = places.saveImage();
    session.click(saveImage.x, saveImage.y);
    ASSERT_TRUE(session.waitForWindows("^Save As", 1));
    session.key("Escape");
    ASSERT_TRUE(session.waitForWindows("^Save As", 0, 20s, test::XSession::Keyboard::Anywhere));
    session.key("Escape");
    EXPECT_EQ(session.waitForExit(20s), 0);
    EXPECT_EQ(session.programOutput(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.folder()),
                            std::filesystem::directory_iterator()),
              1);
}
