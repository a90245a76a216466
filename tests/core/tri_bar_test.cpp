/*
 * Checks the tri-bar in three forms: the full picture, the splash picture and the 32 x 32 icon.
 * The full picture is rebuilt in two independent ways from one table of cubes, by pixel corners
 * and by drawing-area cells, and must equal both. The splash is then checked against that picture
 * set into a larger silver one, and the icon against a drawing in text.
 */
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/TriBarIcon.h"
#include "core/TriBarPicture.h"
#include "support/PictureText.h"

#include <gtest/gtest.h>

using namespace cubiscope;

namespace {

Raster silver(int width, int height)
{
    Raster picture(width, height);
    picture.setFillColour(colours::Silver);
    picture.fillRect(picture.bounds());
    return picture;
}

// Both positions describe one place, so they must change together. In this table a step in the
// cell's first number moves the corner 30 pixels right, and a step in its second moves it 17 down:
// cell {2, 6} gives x = 1 + 2 * 30 = 61 and y = (6 - 1) * 17 = 85.
struct Placed {
    int sprite;
    Point corner; // the sprite cell's top-left corner in the picture
    Cell cell;    // the same cube on a drawing area whose (9, 14) is the picture's (0, 0)
};

// The nine cubes in stamping order.
constexpr Placed TriBar[] = {
    {0, {31, 34}, {1, 3}}, {0, {1, 51}, {0, 4}},   {0, {31, 68}, {1, 5}},
    {0, {61, 85}, {2, 6}}, {0, {91, 102}, {3, 7}}, {0, {91, 68}, {3, 5}},
    {0, {91, 34}, {3, 3}}, {0, {91, 0}, {3, 1}},   {1, {61, 17}, {2, 2}},
};

} // namespace

TEST(TriBarPicture, IsTheNineCubesStampedAtTheirCornersAndOnTheirCells)
{
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    const Raster picture = triBarPicture(sprites);

    Raster byCorners = silver(132, 144);
    for (const Placed &cube : TriBar)
        byCorners.drawMasked(sprites[cube.sprite], cube.corner.x, cube.corner.y);
    EXPECT_EQ(test::pictureDifference(picture, byCorners), "");

    // Must hold the whole window copied out below, which ends at 9 + 132 = 141 across and 14 + 144
    // = 158 down.
    Raster drawingArea = silver(200, 200);
    for (const Placed &cube : TriBar)
        stampShape(drawingArea, sprites[cube.sprite], cube.cell);
    // Needs no silver fill, since the loops set every pixel.
    Raster byCells(132, 144);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 132; ++x)
            byCells.setPixel(x, y, drawingArea.pixel(9 + x, 14 + y));
    EXPECT_EQ(test::pictureDifference(picture, byCells), "");

    // Silver and the three face colours only; no lattice dots.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb c = picture.pixel(x, y);
            ASSERT_TRUE(c == colours::Silver || c == colours::Red || c == colours::Green ||
                        c == colours::Blue)
                << x << "," << y;
        }
}

TEST(TriBarPicture, SplashIsTheTriBarCentredOnSilver)
{
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    const Raster triBar = triBarPicture(sprites);
    // The spare 161 - 132 = 29 columns and 153 - 144 = 9 rows are odd, so the halves round down to
    // the offsets 14 and 4, and the extra pixel falls on the right and at the bottom.
    Raster expected = silver(161, 153);
    for (int y = 0; y < triBar.height(); ++y)
        for (int x = 0; x < triBar.width(); ++x)
            expected.setPixel(14 + x, 4 + y, triBar.pixel(x, y));
    EXPECT_EQ(test::pictureDifference(splashPicture(sprites), expected), "");
}

// The icon over silver ('.' is a transparent pixel): nine small cubes, the right-hand bar
// vertical, the upper bar's cube beside the upper right corner giving way to the next one.
TEST(TriBarIcon, MatchesItsPicture)
{
    // Two rows of the icon stand side by side on each source line, left one first: the topmost red
    // pixels, in the second string of the second line, are in row 3.
    const std::vector<std::string> expected = {
        "................................", "................................",
        "................................", "........................RR......",
        "......................RRRRRR....", ".....................RRRRRRRR...",
        "..................RR.BRRRRRRG...", "................RRRRRRBBRRGGG...",
        "...............RRRRRRRRBBGGGG...", "............RR.BRRRRRRGBBGGGG...",
        "..........RRRRRRBBRRGGGBBGGR....", ".........RRRRRRRRBBGGGGRRRRRR...",
        "......RR.BRRRRRRGBBGGGGRRRRRG...", "....RRRRRRBBRRGGGBBGGBBBRRGGG...",
        "...RRRRRRRRBBGGGG....BBBBGGGG...", "...BRRRRRRGBRRGGG....BBBBGGGG...",
        "...BBBRRGGRRRRRR......RBBGGR....", "...BBBBGGRRRRRRRR....RRRRRRRR...",
        "...BBBBGGBRRRRRRG.RR.BRRRRRRG...", ".....BBGGBBBRRGGRRRRRBBBRRGGG...",
        ".........BBBBGGRRRRRRBBBBGGGG...", ".........BBBBGGBRRRRRBBBBGGGG...",
        "...........BBGGBBBRRGGRBBGGR....", "...............BBBBGGRRRRRRRR...",
        "...............BBBBGGBRRRRRRG...", ".................BBGGBBBRRGGG...",
        ".....................BBBBGGGG...", ".....................BBBBGGGG...",
        ".......................BBGG.....", "................................",
        "................................", "................................",
    };
    const MaskedImage icon = triBarIconImage();
    // The size is asserted, not just expected, because the loops below index the icon by fixed
    // bounds of 32.
    ASSERT_EQ(icon.width(), 32);
    ASSERT_EQ(icon.height(), 32);
    Raster shown = silver(32, 32);
    shown.drawMasked(icon, 0, 0);
    EXPECT_EQ(test::pictureDifference(shown, test::pictureFromText(expected)), "");
    // No opaque pixel is silver, so the picture above also gives the mask.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(icon.isOpaque(x, y), expected[y][x] != '.') << x << "," << y;
}
