/*
 * Exercises drawing on a raster: flood fill, rectangle fill and masked drawing. Small pictures are
 * written as rows of letters, turned into a raster, changed, and turned back into rows, so a
 * mismatch shows as a readable picture. Larger fills are checked against a simple reference fill
 * or by reading pixels back. The fill colour is state held by the raster, so it is set before the
 * fill call that uses it.
 */
#include "core/MaskedImage.h"
#include "core/Raster.h"
#include "support/PictureText.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace cubiscope;
using test::pictureFromText;
using test::pictureToText;

namespace {

struct FillCase {
    const char *name;
    std::vector<std::string> before;
    Point seed;
    // The colour to be replaced, passed separately from the seed. When the seed pixel has another
    // colour, the picture must stay as it was.
    Rgb target;
    std::vector<std::string> after;
};

// The fill colour in every case is silver ('.').
const FillCase FillCases[] = {
    {"joins through edges, not corners",
     {"RR.R", "R.RR", ".RR."},
     {0, 0},
     colours::Red,
     {"...R", "..RR", ".RR."}},
    {"exact colour only", {"RrR", "RRR"}, {0, 0}, colours::Red, {".r.", "..."}},
    {"region touching all four edges",
     {"RRRRR", "RBBBR", "RBRBR", "RBBBR", "RRRRR"},
     {2, 0},
     colours::Red,
     {".....", ".BBB.", ".BRB.", ".BBB.", "....."}},
    {"spreads round corners and back",
     {"RRRRR", "BBBBR", "RRRBR", "RBBBR", "RRRRR"},
     {0, 0},
     colours::Red,
     {".....", "BBBB.", "...B.", ".BBB.", "....."}},
    {"seed of another colour changes nothing", {"RG", "GR"}, {1, 0}, colours::Red, {"RG", "GR"}},
    {"seed outside changes nothing", {"RR", "RR"}, {2, 0}, colours::Red, {"RR", "RR"}},
    {"negative seed changes nothing", {"RR", "RR"}, {-1, -1}, colours::Red, {"RR", "RR"}},
    {"target of the fill colour changes nothing",
     {"..", "R."},
     {0, 0},
     colours::Silver,
     {"..", "R."}},
};

} // namespace

TEST(FloodFill, Fixtures)
{
    for (const FillCase &c : FillCases) {
        SCOPED_TRACE(c.name);
        Raster picture = pictureFromText(c.before);
        // floodFill takes only the colour to replace; the colour to paint comes from this call,
        // and a new raster would otherwise paint white.
        picture.setFillColour(colours::Silver);
        picture.floodFill(c.seed.x, c.seed.y, c.target);
        EXPECT_EQ(pictureToText(picture), c.after);
    }
}

TEST(FloodFill, ReportsTheBoundsOfWhatChanged)
{
    Raster picture = pictureFromText({"....", ".RR.", "..R.", "...."});
    picture.setFillColour(colours::Silver);
    // Rect holds x, y, width and height. The changed pixels (1,1), (2,1) and (2,2) span two
    // columns and two rows, so the box also takes in (1,2), which was already silver.
    EXPECT_EQ(picture.floodFill(1, 1, colours::Red), (Rect{1, 1, 2, 2}));
    // The seed is silver after the first fill and no longer matches red, so nothing changes and
    // the bounds are empty.
    EXPECT_TRUE(picture.floodFill(1, 1, colours::Red).isEmpty());
}

// Compares the span fill with a plain breadth-first fill on random pictures of few colours,
// where regions are ragged and full of holes.
TEST(FloodFill, MatchesABreadthFirstFillOnRandomPictures)
{
    // A fixed seed gives the same pictures on each run, so a round number in a failure can be
    // reproduced.
    std::mt19937 random(20261215);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 30);
        Raster picture(width, height);
        const Rgb palette[] = {colours::Red, colours::Blue, colours::Silver};
        // Odd rounds pick from red and blue only, even rounds from silver as well, which breaks
        // the regions into smaller pieces.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, palette[random() % (round % 2 ? 2 : 3)]);
        // Green is not in the palette, so a painted pixel can never equal the target. The
        // reference fill relies on this to use green as its visited mark.
        picture.setFillColour(colours::Green);
        const int seedX = static_cast<int>(random() % width);
        const int seedY = static_cast<int>(random() % height);

        Raster expected = picture;
        const Rgb target = expected.pixel(seedX, seedY);
        std::deque<Point> queue{{seedX, seedY}};
        // Pixels are painted when queued, not when taken out, so none enters the queue twice.
        expected.setPixel(seedX, seedY, colours::Green);
        while (!queue.empty()) {
            const Point p = queue.front();
            queue.pop_front();
            const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (Point n : next) {
                // The bounds test comes first so that neighbours beyond the edge are never read.
                if (expected.contains(n.x, n.y) && expected.pixel(n.x, n.y) == target) {
                    expected.setPixel(n.x, n.y, colours::Green);
                    queue.push_back(n);
                }
            }
        }

        picture.floodFill(seedX, seedY, target);
        ASSERT_EQ(picture, expected) << "round " << round;
    }
}

TEST(FloodFill, LargeRegionsNeedNoDeepRecursion)
{
    // A whole 4000 × 2000 picture, then a one-pixel-wide serpentine path through another, which
    // a recursive fill would follow millions of calls deep.
    Raster plain(4000, 2000);
    plain.setFillColour(colours::Silver);
    EXPECT_EQ(plain.floodFill(1999, 999, colours::White), plain.bounds());
    // Samples 5 rows of 572 pixels rather than reading all eight million.
    for (int y = 0; y < plain.height(); y += 499)
        for (int x = 0; x < plain.width(); x += 7)
            ASSERT_EQ(plain.pixel(x, y), colours::Silver);

    Raster maze(2001, 1001);
    maze.setFillColour(colours::Silver);
    // Odd rows become blue walls with a single gap, at the right end for y = 1, at the left for y
    // = 3, and so on. The white path therefore runs the full width of each even row, about a
    // million pixels in all.
    for (int y = 1; y < maze.height(); y += 2)
        for (int x = 0; x < maze.width(); ++x)
            if (x != ((y / 2) % 2 ? 0 : maze.width() - 1))
                maze.setPixel(x, y, colours::Blue);
    maze.floodFill(0, 0, colours::White);
    for (int y = 0; y < maze.height(); ++y)
        for (int x = 0; x < maze.width(); ++x)
            ASSERT_NE(maze.pixel(x, y), colours::White) << x << "," << y;
}

TEST(Raster, FillRectExcludesRightAndBottomAndClips)
{
    Raster picture = pictureFromText({"RRRR", "RRRR", "RRRR"});
    picture.setFillColour(colours::Silver);
    picture.fillRect({1, 1, 2, 1});
    // Covers x from -5 up to but not including 2, and y from 2 to 10. Clipped to the picture, that
    // leaves the first two pixels of the bottom row.
    picture.fillRect({-5, 2, 7, 9});
    EXPECT_EQ(pictureToText(picture), (std::vector<std::string>{"RRRR", "R..R", "..RR"}));
}

TEST(Raster, NewRasterIsWhiteWithWhiteFill)
{
    const Raster picture(3, 2);
    EXPECT_EQ(picture.fillColour(), colours::White);
    EXPECT_EQ(pictureToText(picture), (std::vector<std::string>{"WWW", "WWW"}));
}

TEST(Raster, DrawMaskedKeepsTransparentPixelsAndClipsAtEveryEdge)
{
    MaskedImage image(2, 2); // R over transparent, transparent over B
    image.setOpaque(0, 0, colours::Red);
    image.setOpaque(1, 1, colours::Blue);

    struct Case {
        Point at;
        std::vector<std::string> after;
        // The part of the image's rectangle that lies inside the picture, counting transparent
        // pixels too. At (2,-1) only the transparent lower left pixel lands inside, so nothing is
        // drawn, yet the result is still 1 by 1.
        Rect covered;
    };
    const Case cases[] = {
        {{1, 1}, {"...", ".R.", "..B"}, {1, 1, 2, 2}},
        {{-1, -1}, {"B..", "...", "..."}, {0, 0, 1, 1}},
        {{2, -1}, {"...", "...", "..."}, {2, 0, 1, 1}},
        {{2, 2}, {"...", "...", "..R"}, {2, 2, 1, 1}},
        {{-2, 0}, {"...", "...", "..."}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        Raster picture = pictureFromText({"...", "...", "..."});
        EXPECT_EQ(picture.drawMasked(image, c.at.x, c.at.y), c.covered);
        EXPECT_EQ(pictureToText(picture), c.after);
    }
}
