// The program on screens far from the usual: tiny ones, where the panels cover the drawing area
// (on 320 × 240 all of it, which is then 282 × 1), and very large ones. On each it starts, draws
// and erases where the drawing area can be reached, shows the picture wherever the area is not
// covered, saves a BMP file that holds exactly the picture, and exits with status 0, with no
// leak of ours (the program runs with leak checking on).
#include "core/DrawingSession.h"
#include "core/Lattice.h"
#include "core/ShapeSprite.h"
#include "support/BmpBytes.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/SaveDialogDriver.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

struct Screen {
    int width;
    int height;
};

void PrintTo(const Screen &screen, std::ostream *out)
{
    *out << screen.width << " x " << screen.height;
}

class ExtremeScreens : public testing::TestWithParam<Screen> {};

} // namespace

TEST_P(ExtremeScreens, StartDrawEraseSaveAndExit)
{
    const Screen screen = GetParam();

    const test::Scratch scratch("screens");
    ASSERT_FALSE(scratch.folder().empty());
    const std::filesystem::path folder = scratch.folder();
    const std::filesystem::path target = folder / "picture.bmp";

    const test::ScreenPlaces places(screen.width, screen.height);
    const Rect area = places.drawingArea();
    test::XSession session(screen.width, screen.height);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM, {"ASAN_OPTIONS=detect_leaks=1",
                                       "LSAN_OPTIONS=suppressions=" CUBISCOPE_LSAN_SUPPRESSIONS
                                       ":print_suppressions=0"});
    // The drawing area as the screen shows it, black where a panel covers it.
    const std::vector<Rect> hidden = places.hiddenParts();
    const auto visible = [&](Raster picture) {
        picture.setFillColour(colours::Black);
        for (const Rect part : hidden)
            picture.fillRect(part);
        return picture;
    };
    // Where nothing hides the drawing area, as on the large screens, the screen is compared as it
    // is: a copy of every poll would take longer than the poll itself.
    const auto screenShows = [&](const Raster &picture) {
        const Raster wanted = visible(picture);
        return visible(session.waitForScreen(
            area,
            [&](const Raster &shown) {
                return hidden.empty() ? shown == wanted : visible(shown) == wanted;
            },
            60s));
    };

    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    DrawingSession drawing(sprites, area.width, area.height);
    drawing.firstTick();
    const Raster &expected = drawing.drawBuffer();
    ASSERT_EQ(test::pictureDifference(screenShows(expected), visible(expected)), "")
        << "blank picture";

    // The side panels hide what lies beneath them, the palette too on screens narrower than it:
    // inside their bevels only their buttons show on the silver face.
    const MainLayout &layout = places.layout;
    const Rect screenArea{0, 0, screen.width, screen.height};
    const struct {
        Rect panel;
        std::vector<Rect> buttons;
    } sidePanels[] = {
        {layout.erasePanel, {layout.clearImage, layout.eraseCube}},
        {layout.controlPanel, {layout.saveImage, layout.helpAbout, layout.exit}},
    };
    // Only the part of the screen that holds both panels is read.
    const Rect panelsArea = layout.erasePanel.united(layout.controlPanel);
    const auto notSilver = [&](const Raster &shown) {
        int count = 0;
        for (const auto &[panel, buttons] : sidePanels) {
            const Rect face =
                Rect{panel.x + 2, panel.y + 2, panel.width - 4, panel.height - 4}.intersected(
                    screenArea);
            for (int y = face.y; y < face.bottom(); ++y)
                for (int x = face.x; x < face.right(); ++x) {
                    const bool onButton = std::any_of(buttons.begin(), buttons.end(), [&](Rect b) {
                        return test::contains(b.translated(panel.topLeft()), {x, y});
                    });
                    count += !onButton &&
                             shown.pixel(x - panelsArea.x, y - panelsArea.y) != colours::Silver;
                }
        }
        return count;
    };
    EXPECT_EQ(notSilver(session.waitForScreen(
                  panelsArea, [&](const Raster &shown) { return notSilver(shown) == 0; }, 20s)),
              0)
        << "pixels of the side panels' faces that are not silver";

    // Cubes at the top left, beside each other, and on the lattice cell nearest the bottom right
    // corner, clipped there; then the eraser on the first one. Only presses that reach the
    // drawing area are made: on the smallest screens the palette covers all of it.
    const auto click = [&](Point p) { session.click(p.x, p.y); };
    const auto press = [&](Point picture) {
        if (!places.reachable(picture))
            return;
        click(places.inPicture(picture));
        drawing.press(picture.x, picture.y);
    };
    Point corner{area.width - 5, area.height - 5};
    if (!isLatticeCell(cellAt(corner.x, corner.y)))
        corner.x = std::max(corner.x - GridStepX, 0);
    click(places.paletteButton(9));
    drawing.selectShape(9);
    press({75, 40});
    press({105, 57});
    press(corner);
    click(places.eraseCube());
    drawing.toggleEraser();
    press({75, 40});
    ASSERT_EQ(test::pictureDifference(screenShows(expected), visible(expected)), "")
        << "drawn and erased";

    const std::string wanted = test::bmpFileBytes(expected);
    const test::DialogSave saved =
        test::saveThroughDialog(session, places.saveImage(), target, wanted.size());
    ASSERT_EQ(saved.failure, "");
    std::printf("%d x %d: a %zu-byte file saved in %.2f s after Yes\n", screen.width, screen.height,
                saved.file.size(), saved.secondsAfterYes);
    EXPECT_TRUE(saved.file == wanted) << "the saved file is not the picture's BMP file";
    ASSERT_TRUE(saved.closed) << "the Save As windows did not close";

    click(places.exit());
    EXPECT_EQ(session.waitForExit(60s), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ExtremeScreens,
                         testing::Values(Screen{320, 240}, Screen{640, 480}, Screen{3840, 2160},
                                         Screen{7680, 4320}),
                         [](const testing::TestParamInfo<Screen> &info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
