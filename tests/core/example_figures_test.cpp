/*
 * Replays the recipe of each example figure as tool selections and presses, and requires the
 * result to match two other sources: the figure drawn directly, and its area in a stored GIF. Both
 * tests share the replay helper and crop its large drawing to the figure's bounds before
 * comparing. The GIF is first decoded into the same raster type, and what lies outside its figures
 * must be plain silver.
 */
#include "core/ExampleFigures.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/ToolState.h"
#include "support/PictureText.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>

using namespace cubiscope;

namespace {

// The drawing area on a 1024 × 768 screen.
constexpr Rect DrawingArea{0, 0, 986, 500};

// The first image of a GIF file, read with giflib; an empty picture when it cannot be read.
Raster readGif(const char *path, std::string &error)
{
    int status = 0;
    GifFileType *gif = DGifOpenFileName(path, &status);
    if (!gif) {
        error = GifErrorString(status);
        return {};
    }
    Raster picture;
    if (DGifSlurp(gif) != GIF_OK) {
        // A failure here leaves the picture empty but still reaches the close below, so the opened
        // file is released on this path too.
        error = GifErrorString(gif->Error);
    } else if (gif->ImageCount < 1) {
        error = "no image";
    } else {
        const SavedImage &image = gif->SavedImages[0];
        // An image's own colour table takes precedence over the one shared by the file.
        const ColorMapObject *map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc &desc = image.ImageDesc;
        // Sized to the whole GIF canvas, as the image may cover only part of it; its first pixel
        // lands at (desc.Left, desc.Top).
        picture = Raster(gif->SWidth, gif->SHeight);
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                const GifColorType c = map->Colors[index < map->ColorCount ? index : 0];
                picture.setPixel(desc.Left + x, desc.Top + y, rgb(c.Red, c.Green, c.Blue));
            }
        }
    }
    // Closing frees the saved image and its colours, so it has to come after the copying.
    DGifCloseFile(gif, &status);
    return picture;
}

// The figure as the user draws it: on a silver drawing area, each shape chosen in the palette
// and then a press in the middle of its cell.
Raster drawByClicks(const ExampleFigure &figure, const std::vector<MaskedImage> &sprites)
{
    Raster drawing(DrawingArea.width, DrawingArea.height);
    drawing.setFillColour(colours::Silver);
    drawing.fillRect(drawing.bounds());
    ToolState tools;
    for (const RecipeStep &step : figure.steps) {
        tools.selectShape(step.shape);
        // On cells 30 wide and 17 high, cell (2, 2) is pressed at (75, 42).
        const PressResult result = pressAt(drawing, sprites, tools, GridStepX * step.cell.c + 15,
                                           GridStepY * step.cell.d + 8);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(result.outcome, PressOutcome::Stamped) << figure.name;
    }
    return drawing;
}

} // namespace

TEST(ExampleFigures, AreWholeFiguresOfCubesOnTheLatticeOfADrawingArea)
{
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    ASSERT_GE(exampleFigures().size(), 3u);
    for (const ExampleFigure &figure : exampleFigures()) {
        for (const RecipeStep &step : figure.steps) {
            EXPECT_TRUE(isLatticeCell(step.cell)) << figure.name;
            EXPECT_TRUE(step.shape >= 0 && step.shape < ShapeCount) << figure.name;
        }
        // Nothing is clipped: every cube is whole.
        const Rect bounds = figureBounds(figure);
        // The intersection equals the bounds only when they lie wholly inside: a right edge at 990
        // would be cut to 986.
        EXPECT_EQ(bounds.intersected(DrawingArea), bounds) << figure.name;
        EXPECT_EQ(test::pictureDifference(drawExampleFigure(figure, sprites),
                                          test::crop(drawByClicks(figure, sprites), bounds)),
                  "")
            << figure.name;
    }
}

TEST(ExamplesPicture, ShowsEachFigureAsItsClicksDrawItOnSilver)
{
    std::string error;
    const Raster gif = readGif(CUBISCOPE_EXAMPLES_GIF, error);
    ASSERT_EQ(error, "");

    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    const ExampleSheet sheet = composeExampleSheet(sprites);
    ASSERT_EQ(gif.width(), sheet.picture.width());
    ASSERT_EQ(gif.height(), sheet.picture.height());
    // The loop below indexes the areas by figure, so a differing count must stop the test here.
    ASSERT_EQ(sheet.figureAreas.size(), exampleFigures().size());

    // A copy, so that painting over finished figures leaves the GIF itself intact for the
    // comparisons still to come.
    Raster background = gif;
    background.setFillColour(colours::Silver);
    for (std::size_t i = 0; i < exampleFigures().size(); ++i) {
        const ExampleFigure &figure = exampleFigures()[i];
        const Rect area = sheet.figureAreas[i];
        EXPECT_EQ(
            test::pictureDifference(test::crop(gif, area), test::crop(drawByClicks(figure, sprites),
                                                                      figureBounds(figure))),
            "")
            << figure.name;
        background.fillRect(area);
    }
    Raster silver(gif.width(), gif.height());
    silver.setFillColour(colours::Silver);
    silver.fillRect(silver.bounds());
    EXPECT_EQ(test::pictureDifference(background, silver), "") << "outside the figures";
}
