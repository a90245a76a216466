#include "core/DrawingSession.h"
#include "core/Layout.h"
#include "core/PaletteLayout.h"
#include "core/ShapeSprite.h"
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
using test::centreOf;

namespace {

// Screen pixels per window pixel: every setting below must come out as exactly this.
constexpr int Scale = 2;

// The picture with each pixel a Scale × Scale block.
Raster scaledUp(const Raster &picture)
{
    Raster result(picture.width() * Scale, picture.height() * Scale);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            result.setPixel(x, y, picture.pixel(x / Scale, y / Scale));
    return result;
}

Rect scaled(Rect r)
{
    return {r.x * Scale, r.y * Scale, r.width * Scale, r.height * Scale};
}

class HighDensity : public ::testing::TestWithParam<const char *> {};

} // namespace

// The window is laid out for a 1024 × 768 screen and drawn at twice the size on a screen of
// 2048 × 1536: the picture sharp, every click on the picture pixel under it, and the saved file
// in picture pixels.
TEST_P(HighDensity, ShowsSharpBlocksPressesTheCellsUnderThePointerAndSavesPicturePixels)
{
    const test::Scratch scratch("density");
    ASSERT_FALSE(scratch.folder().empty());
    const std::filesystem::path folder = scratch.folder();
    test::XSession session(1024 * Scale, 768 * Scale);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    session.launch(CUBISCOPE_PROGRAM, {GetParam()});

    const MainLayout layout = mainLayout(1024, 768);
    const Rect area = scaled(layout.image);
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    DrawingSession drawing(sprites, layout.image.width, layout.image.height);
    drawing.firstTick();
    const Raster &picture = drawing.drawBuffer();
    const auto shows = [](const Raster &expected) {
        return [expected = scaledUp(expected)](const Raster &shown) { return shown == expected; };
    };
    ASSERT_EQ(test::pictureDifference(session.waitForScreen(area, shows(picture), 30s),
                                      scaledUp(picture)),
              "");
    // The window covers the whole screen.
    EXPECT_EQ(session.screenshot({1024 * Scale - 1, 768 * Scale - 1, 1, 1}).pixel(0, 0),
              colours::Silver);

    // The palette's pictures are sharp too: each opaque pixel of a cube a block of its colour.
    const auto buttonOnScreen = [&](int shape) {
        Rect button = paletteButtonGeometry(shape);
        button.x += layout.buttonPanel.x;
        button.y += layout.buttonPanel.y;
        return scaled(button);
    };
    const MaskedImage &sprite = sprites[1];
    const Raster button = session.screenshot(buttonOnScreen(1));
    ASSERT_EQ(button.width(), sprite.width() * Scale);
    int unlike = 0;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            if (sprite.isOpaque(x / Scale, y / Scale) &&
                button.pixel(x, y) != sprite.colour(x / Scale, y / Scale))
                ++unlike;
    EXPECT_EQ(unlike, 0) << "screen pixels unlike their palette picture's pixel";

    // Each press names the screen pixel under the pointer and the picture pixel it falls on: the
    // second screen pixel of a picture pixel still falls on it, the next one on the next.
    struct Press {
        int shape; // chosen in the palette first, unless it is the one selected
        Point onScreen;
        Point inPicture;
    };
    const Press presses[] = {
        {0, {area.x + 29 * Scale + 1, area.y + 16 * Scale + 1}, {29, 16}},
        {63, {area.x + 30 * Scale, area.y + 17 * Scale}, {30, 17}},
        {63, {area.x + 75 * Scale + 1, area.y + 40 * Scale}, {75, 40}},
        {63, {area.x + 89 * Scale + 1, area.y + 17 * Scale}, {89, 17}}, // off the lattice
    };
    for (const Press &press : presses) {
        if (press.shape != drawing.toolState().CurrentShape()) {
            const Point centre = centreOf(buttonOnScreen(press.shape));
            session.click(centre.x, centre.y);
            drawing.selectShape(press.shape);
        }
        session.click(press.onScreen.x, press.onScreen.y);
        drawing.press(press.inPicture.x, press.inPicture.y);
    }
    EXPECT_EQ(test::pictureDifference(session.waitForScreen(area, shows(picture), 10s),
                                      scaledUp(picture)),
              "");

    // Saving writes the picture in picture pixels.
    const Point save = centreOf(scaled(layout.saveImage.translated(layout.controlPanel.topLeft())));
    const std::string expected = test::bmpFileBytes(picture);
    const test::DialogSave saved =
        test::saveThroughDialog(session, save, folder / "picture.bmp", expected.size());
    ASSERT_EQ(saved.failure, "");
    EXPECT_TRUE(saved.file == expected)
        << "the saved file is " << saved.file.size() << " bytes, not " << expected.size()
        << " bytes of the picture";
    ASSERT_TRUE(saved.closed) << "the Save As windows did not close";

    // Exit, found at twice its place.
    const Point exit = centreOf(scaled(layout.exit.translated(layout.controlPanel.topLeft())));
    session.click(exit.x, exit.y);
    EXPECT_EQ(session.waitForExit(10s), 0);
}

// A factor set by hand, fractional ones included, and a screen's own factor.
INSTANTIATE_TEST_SUITE_P(Settings, HighDensity,
                         ::testing::Values("QT_SCALE_FACTOR=2", "QT_SCALE_FACTOR=1.5",
                                           "QT_SCREEN_SCALE_FACTORS=1.75"));
