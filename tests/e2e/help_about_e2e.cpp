#include "core/ShapeSprite.h"
#include "core/TriBarPicture.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

// Without a window manager the Help & About window, 401 × 224, is centred on the 1024 × 768
// screen at (311, 272). Its pages start at (10, 28) below the tabs; the picture control stands
// at (8, 8) in a panel at (8, 8) of the About page.
constexpr Point HelpWindow{(1024 - 401) / 2, (768 - 224) / 2};
constexpr Rect SplashOnScreen{HelpWindow.x + 10 + 16, HelpWindow.y + 28 + 16, 161, 153};
constexpr Point AboutTab{HelpWindow.x + 350, HelpWindow.y + 18};
const test::ScreenPlaces Places(1024, 768);

} // namespace

TEST(EndToEnd, HelpAboutShowsTheTriBarAndEndsWithTheProgram)
{
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM);
    const Rect helpArea{HelpWindow.x, HelpWindow.y, 401, 224};
    session.waitForScreen(
        {30, 30, 1, 1}, [](const Raster &shot) { return shot.pixel(0, 0) == colours::Silver; },
        20s);
    const Raster blank = session.screenshot(helpArea);

    const Point helpAbout = Places.helpAbout();
    session.click(helpAbout.x, helpAbout.y);
    const auto helpShown = [&](const Raster &shown) { return shown != blank; };
    session.waitForScreen(helpArea, helpShown, 10s);

    const Raster expected = splashPicture(BuildShapeSprites());
    Raster shown;
    for (int attempt = 0; attempt < 5 && shown != expected; ++attempt) {
        session.click(AboutTab.x, AboutTab.y);
        shown = session.waitForScreen(
            SplashOnScreen, [&](const Raster &shot) { return shot == expected; }, 2s);
    }
    EXPECT_EQ(test::pictureDifference(shown, expected), "");

    // The open Help & About window does not keep the program running.
    const Point exit = Places.exit();
    session.click(exit.x, exit.y);
    EXPECT_EQ(session.waitForExit(10s), 0);
}
