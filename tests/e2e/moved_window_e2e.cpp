#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

using namespace cubiscope;
using namespace std::chrono_literals;

// Moved by another program a pixel past the screen's left edge and down, again and again, until
// the program no longer moves it back: wherever it is left, it is laid out for its part on the
// screen, so Save Image, Help & About and Exit show there whole, as they do in place, and work.
TEST(EndToEnd, ControlsStayOnTheScreenWhereverTheWindowIsMoved)
{
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);
    Raster screen;
    const std::optional<test::MainWindowOnScreen> placed =
        test::settledMainWindow(session, &screen);
    ASSERT_TRUE(placed) << "the blank picture did not show";
    const Raster panel = test::crop(screen, placed->onScreen(placed->layout.controlPanel));

    const Point movedTo{-1, 100};
    for (int move = 0; move < 4; ++move)
        session.xdotool({"search", "--onlyvisible", "--name", "^Cubiscope$", "windowmove", "--sync",
                         "--", std::to_string(movedTo.x), std::to_string(movedTo.y)});
    // Wherever the window is left: the part of it on the screen is laid out as a window of that
    // size would be.
    std::optional<test::MainWindowOnScreen> visible;
    std::optional<test::WindowPlace> moved;
    const Raster there = session.waitForScreen(
        [&](const Raster &shot) {
            moved = session.windowPlace("^Cubiscope$");
            if (!moved)
                return false;
            visible.emplace(test::WindowPlace{moved->client.intersected({0, 0, 1024, 768})});
            return test::crop(shot, visible->onScreen(visible->layout.controlPanel)) == panel;
        },
        20s);
    ASSERT_TRUE(moved && visible);
    EXPECT_EQ(std::pair(moved->client.x, moved->client.y), std::pair(movedTo.x, movedTo.y))
        << "the window did not stay where it was moved";
    EXPECT_EQ(test::pictureDifference(
                  test::crop(there, visible->onScreen(visible->layout.controlPanel)), panel),
              "")
        << "with the client area at " << moved->client.x << "," << moved->client.y
        << ", Save Image, Help & About and Exit are not whole where they belong";

    const Point helpAbout = visible->helpAbout();
    session.click(helpAbout.x, helpAbout.y);
    EXPECT_TRUE(
        session.waitForWindows("^Help & About$", 1, 20s, test::XSession::Keyboard::Anywhere))
        << session.describeWindows("^Help & About$");
    const Point exit = visible->exit();
    session.click(exit.x, exit.y);
    EXPECT_EQ(session.waitForExit(20s), 0);
}
