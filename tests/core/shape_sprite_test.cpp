/*
 * Checks the 64 cube sprites and their cut-out sets against tables written out by hand. The
 * helpers turn a shape index into a cut-out set, paint the full cube from its rows, leave out the
 * cut-out rows and hand back a sprite that must equal the built one. The tables are themselves
 * tested: the cut-out rows must match the overlap of two shifted cubes, and the pixel totals must
 * add up. The remaining tests cover what other code can rely on: descriptions, colours, fixed
 * points, connected faces and mirror symmetry. The built sprites are shared by the tests through
 * one list, made on first use and only read afterwards.
 */
#include "core/Colours.h"
#include "core/MaskedImage.h"
#include "core/ShapeSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace cubiscope;

namespace {

// The cube and its cut-outs written out row by row, as independent data: inclusive column
// ranges, {-1, -1} for none.
struct Span {
    // The default range still contains column -1, because both bounds are inclusive. It therefore
    // counts as empty only for columns from 0 up, which is what the callers pass.
    int from = -1;
    int to = -1;
    bool holds(int x) const { return from <= x && x <= to; }
};
constexpr Span None{};

// The three ranges of a row never overlap, and a column in none of them is transparent. In row 14,
// columns 0 to 6 are blue, 7 to 32 red and 33 to 39 green; in row 0 only columns 19 and 20 are
// opaque.
struct CubeRow {
    Span red, blue, green;
};

// Rows 0..41 of the full cube (sprite 0).
constexpr CubeRow FullCubeRows[SpriteHeight] = {
    {{19, 20}, None, None},        {{17, 22}, None, None},        {{15, 24}, None, None},
    {{13, 26}, None, None},        {{11, 28}, None, None},        {{9, 30}, None, None},
    {{7, 32}, None, None},         {{5, 34}, None, None},         {{3, 36}, None, None},
    {{1, 38}, None, None},         {{0, 39}, None, None},         {{1, 38}, {0, 0}, {39, 39}},
    {{3, 36}, {0, 2}, {37, 39}},   {{5, 34}, {0, 4}, {35, 39}},   {{7, 32}, {0, 6}, {33, 39}},
    {{9, 30}, {0, 8}, {31, 39}},   {{11, 28}, {0, 10}, {29, 39}}, {{13, 26}, {0, 12}, {27, 39}},
    {{15, 24}, {0, 14}, {25, 39}}, {{17, 22}, {0, 16}, {23, 39}}, {{19, 20}, {0, 18}, {21, 39}},
    {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},
    {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},
    {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},
    {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},     {None, {0, 19}, {20, 39}},
    {None, {2, 19}, {20, 37}},     {None, {4, 19}, {20, 35}},     {None, {6, 19}, {20, 33}},
    {None, {8, 19}, {20, 31}},     {None, {10, 19}, {20, 29}},    {None, {12, 19}, {20, 27}},
    {None, {14, 19}, {20, 25}},    {None, {16, 19}, {20, 23}},    {None, {18, 19}, {20, 21}},
};

// The position in this list is also the index into CutRow::spans, so reordering it means
// reordering the columns of CutRows as well.
constexpr Cut SixCuts[] = {CutTop,       CutUpperLeft,  CutUpperRight,
                           CutLowerLeft, CutLowerRight, CutBottom};

// Rows of the six cut-outs, in the order of SixCuts; rows not listed have none.
struct CutRow {
    int y;
    Span spans[6];
};
const CutRow CutRows[] = {
    {0, {{19, 20}, None, None, None, None, None}},
    {1, {{17, 22}, None, None, None, None, None}},
    {2, {{15, 24}, None, None, None, None, None}},
    {3, {{13, 26}, None, None, None, None, None}},
    {4, {{12, 27}, None, None, None, None, None}},
    {5, {{14, 25}, {9, 9}, {30, 30}, None, None, None}},
    {6, {{16, 23}, {7, 9}, {30, 32}, None, None, None}},
    {7, {{18, 21}, {5, 9}, {30, 34}, None, None, None}},
    {8, {None, {3, 9}, {30, 36}, None, None, None}},
    {9, {None, {1, 9}, {30, 38}, None, None, None}},
    {10, {None, {0, 9}, {30, 39}, None, None, None}},
    {11, {None, {0, 9}, {30, 39}, None, None, None}},
    {12, {None, {0, 9}, {30, 39}, None, None, None}},
    {13, {None, {0, 9}, {30, 39}, None, None, None}},
    {14, {None, {0, 9}, {30, 39}, None, None, None}},
    {15, {None, {0, 9}, {30, 39}, None, None, None}},
    {16, {None, {0, 7}, {32, 39}, None, None, None}},
    {17, {None, {0, 5}, {34, 39}, None, None, None}},
    {18, {None, {0, 3}, {36, 39}, None, None, None}},
    {19, {None, {0, 1}, {38, 39}, None, None, None}},
    {22, {None, None, None, {0, 0}, {39, 39}, None}},
    {23, {None, None, None, {0, 2}, {37, 39}, None}},
    {24, {None, None, None, {0, 4}, {35, 39}, None}},
    {25, {None, None, None, {0, 6}, {33, 39}, None}},
    {26, {None, None, None, {0, 8}, {31, 39}, None}},
    {27, {None, None, None, {0, 9}, {30, 39}, None}},
    {28, {None, None, None, {0, 9}, {30, 39}, None}},
    {29, {None, None, None, {0, 9}, {30, 39}, None}},
    {30, {None, None, None, {0, 9}, {30, 39}, None}},
    {31, {None, None, None, {0, 9}, {30, 39}, None}},
    {32, {None, None, None, {0, 9}, {30, 39}, None}},
    {33, {None, None, None, {2, 9}, {30, 37}, None}},
    {34, {None, None, None, {4, 9}, {30, 35}, {19, 20}}},
    {35, {None, None, None, {6, 9}, {30, 33}, {17, 22}}},
    {36, {None, None, None, {8, 9}, {30, 31}, {15, 24}}},
    {37, {None, None, None, None, None, {13, 26}}},
    {38, {None, None, None, None, None, {12, 27}}},
    {39, {None, None, None, None, None, {14, 25}}},
    {40, {None, None, None, None, None, {16, 23}}},
    {41, {None, None, None, None, None, {18, 21}}},
};

// Which cut-outs the shapes have, group by group of four: the whole group, then what the
// second and the third index of the group add; the fourth adds both lower side cut-outs.
struct CutGroup {
    // The lookup goes by position in the table and not by this number, so the groups must stay in
    // ascending order without gaps.
    int first;
    CutSet whole, second, third;
};
// The groups starting at 20, 24, 36 and 40 name the lower right before the lower left, the others
// the reverse. The order matters: with it, a group with a cut-out at only one upper side mirrors
// onto the group 8 further on or back without reordering its four members.
const CutGroup CutGroups[] = {
    {0, 0, CutLowerLeft, CutLowerRight},
    {4, CutBottom, CutLowerLeft, CutLowerRight},
    {8, CutTop, CutLowerLeft, CutLowerRight},
    {12, CutTop | CutBottom, CutLowerLeft, CutLowerRight},
    {16, CutUpperLeft, CutLowerLeft, CutLowerRight},
    {20, CutUpperLeft | CutBottom, CutLowerRight, CutLowerLeft},
    {24, CutUpperRight, CutLowerRight, CutLowerLeft},
    {28, CutUpperRight | CutBottom, CutLowerLeft, CutLowerRight},
    {32, CutTop | CutUpperLeft, CutLowerLeft, CutLowerRight},
    {36, CutTop | CutUpperLeft | CutBottom, CutLowerRight, CutLowerLeft},
    {40, CutTop | CutUpperRight, CutLowerRight, CutLowerLeft},
    {44, CutTop | CutUpperRight | CutBottom, CutLowerLeft, CutLowerRight},
    {48, CutUpperLeft | CutUpperRight, CutLowerLeft, CutLowerRight},
    {52, CutUpperLeft | CutUpperRight | CutBottom, CutLowerLeft, CutLowerRight},
    {56, CutTop | CutUpperLeft | CutUpperRight, CutLowerLeft, CutLowerRight},
    {60, CutTop | CutUpperLeft | CutUpperRight | CutBottom, CutLowerLeft, CutLowerRight},
};

// Needs an index from 0 to 63. For 21, 21 / 4 = 5 picks the group with upper left and bottom, and
// 21 % 4 = 1 adds its second entry, lower right.
CutSet cutsFromGroupTable(int index)
{
    const CutGroup &group = CutGroups[index / 4];
    const CutSet extra[4] = {0, group.second, group.third,
                             static_cast<CutSet>(CutLowerLeft | CutLowerRight)};
    return group.whole | extra[index % 4];
}

// Needs y from 0 to 41, since it indexes the row table unchecked. Black can stand for transparent
// because no face has that colour. The order of the three tests has no effect, as the ranges of a
// row are disjoint.
Rgb fullCubePixel(int x, int y) // colours::Black where transparent
{
    const CubeRow &row = FullCubeRows[y];
    if (row.red.holds(x))
        return colours::Red;
    if (row.blue.holds(x))
        return colours::Blue;
    if (row.green.holds(x))
        return colours::Green;
    return colours::Black;
}

// Takes exactly one cut-out, not a combination: a value that is not in SixCuts would give position
// 6, one past the end of the spans. Rows without an entry, such as 20 and 21, fall through to
// false.
bool inCutRows(Cut cut, int x, int y)
{
    const int which = static_cast<int>(std::find(std::begin(SixCuts), std::end(SixCuts), cut) -
                                       std::begin(SixCuts));
    for (const CutRow &row : CutRows)
        if (row.y == y)
            return row.spans[which].holds(x);
    return false;
}

// The sprite as the tables give it: the full cube less the rows of its cut-outs.
MaskedImage spriteFromTables(CutSet cuts)
{
    MaskedImage sprite(SpriteWidth, SpriteHeight);
    for (int y = 0; y < SpriteHeight; ++y) {
        for (int x = 0; x < SpriteWidth; ++x) {
            // A pixel goes as soon as one cut-out in the set covers it. Pixels that are cut away
            // or outside the cube are never written, so they keep the state a new image has.
            bool cutAway = false;
            for (Cut cut : SixCuts)
                cutAway = cutAway || ((cuts & cut) && inCutRows(cut, x, y));
            if (fullCubePixel(x, y) != colours::Black && !cutAway)
                sprite.setOpaque(x, y, fullCubePixel(x, y));
        }
    }
    return sprite;
}

// The opaque test comes first so that the colour stored under a transparent pixel can't be
// counted.
int countColour(const MaskedImage &sprite, Rgb colour)
{
    int count = 0;
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width(); ++x)
            count += sprite.isOpaque(x, y) && sprite.colour(x, y) == colour;
    return count;
}

// The number of separate regions of `colour`, joined through edges or also through corners.
int regionCount(const MaskedImage &sprite, Rgb colour, bool throughCorners)
{
    // One flag per pixel, row after row. A pixel is flagged when it enters the queue, not when it
    // leaves, so it is queued once even if several neighbours reach it.
    std::vector<bool> seen(SpriteWidth * SpriteHeight, false);
    // The bounds come first because the search steps one pixel past the borders, where neither the
    // sprite nor the flags may be read. They are the fixed sprite size, so the image passed in
    // must have that size.
    auto isFace = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < SpriteWidth && y < SpriteHeight && sprite.isOpaque(x, y) &&
               sprite.colour(x, y) == colour;
    };
    int regions = 0;
    for (int y0 = 0; y0 < SpriteHeight; ++y0) {
        for (int x0 = 0; x0 < SpriteWidth; ++x0) {
            if (!isFace(x0, y0) || seen[y0 * SpriteWidth + x0])
                continue;
            // An unseen pixel of the colour starts a new region; the search below then flags
            // everything connected to it, so later pixels of the same region are skipped.
            ++regions;
            std::deque<Point> queue{{x0, y0}};
            seen[y0 * SpriteWidth + x0] = true;
            while (!queue.empty()) {
                const Point p = queue.front();
                queue.pop_front();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Skips the pixel itself and, when only edges join, the four diagonal
                        // steps, which leaves four neighbours instead of eight.
                        if ((dx == 0 && dy == 0) || (!throughCorners && dx != 0 && dy != 0))
                            continue;
                        const int x = p.x + dx, y = p.y + dy;
                        if (isFace(x, y) && !seen[y * SpriteWidth + x]) {
                            seen[y * SpriteWidth + x] = true;
                            queue.push_back({x, y});
                        }
                    }
                }
            }
        }
    }
    return regions;
}

const std::vector<MaskedImage> &allSprites()
{
    // Built on the first call and kept until the program ends, so the tests don't build the 64
    // sprites again.
    static const std::vector<MaskedImage> sprites = BuildShapeSprites();
    return sprites;
}

} // namespace

TEST(ShapeCuts, FollowTheGroupTable)
{
    std::set<CutSet> seen;
    for (int index = 0; index < ShapeCount; ++index) {
        EXPECT_EQ(ShapeCuts(index), cutsFromGroupTable(index)) << "shape " << index;
        seen.insert(ShapeCuts(index));
    }
    // Six cut-outs allow 2^6 = 64 combinations, so 64 different sets mean that none is missing or
    // doubled.
    EXPECT_EQ(seen.size(), 64u) << "every combination of the six cut-outs occurs once";
    EXPECT_EQ(ShapeCuts(1), CutLowerLeft);
    EXPECT_EQ(ShapeCuts(21), CutUpperLeft | CutBottom | CutLowerRight);
    EXPECT_EQ(ShapeCuts(63),
              CutTop | CutUpperLeft | CutUpperRight | CutLowerLeft | CutLowerRight | CutBottom);
}

// A screen reader tells the shapes apart by these words alone.
TEST(ShapeDescription, NamesTheCornersOfTheCutOutsClockwiseFromTheTop)
{
    const struct {
        int index;
        const char *text;
    } examples[] = {
        {0, "Whole cube"},
        {1, "Cube cut at the lower left"},
        {3, "Cube cut at the lower right and lower left"},
        {8, "Cube cut at the top"},
        {21, "Cube cut at the lower right, bottom and upper left"},
        {63, "Cube cut at the top, upper right, lower right, bottom, lower left and upper left"},
    };
    for (const auto &example : examples)
        EXPECT_EQ(shapeDescription(example.index), example.text);

    // Whole phrases are searched for, since "right" alone would match two corners. "top" is safe
    // to look for because "bottom" doesn't contain it.
    const struct {
        Cut cut;
        const char *words;
    } corners[] = {
        {CutTop, "top"},       {CutUpperRight, "upper right"}, {CutLowerRight, "lower right"},
        {CutBottom, "bottom"}, {CutLowerLeft, "lower left"},   {CutUpperLeft, "upper left"}};
    std::set<std::string> seen;
    for (int index = 0; index < ShapeCount; ++index) {
        const std::string text = shapeDescription(index);
        seen.insert(text);
        for (const auto &corner : corners)
            EXPECT_EQ(text.find(corner.words) != std::string::npos,
                      (ShapeCuts(index) & corner.cut) != 0)
                << "shape " << index << ": " << text << " / " << corner.words;
    }
    EXPECT_EQ(seen.size(), 64u) << "no two shapes are described alike";
}

TEST(ShapeSprite, EverySpriteIsTheFullCubeLessTheRowsOfItsCutOuts)
{
    // Stops the test on a wrong size, since the loop indexes the list by shape.
    ASSERT_EQ(allSprites().size(), 64u);
    for (int index = 0; index < ShapeCount; ++index) {
        const MaskedImage &sprite = allSprites()[index];
        ASSERT_EQ(sprite.width(), 40);
        ASSERT_EQ(sprite.height(), 42);
        EXPECT_EQ(sprite, spriteFromTables(cutsFromGroupTable(index))) << "shape " << index;
        // Building one shape by itself must give the same sprite as building the whole list.
        EXPECT_EQ(sprite, BuildShapeSprite(index)) << "shape " << index;
    }
}

// A cut-out is where the cube overlaps a cube on the neighbouring lattice point: checks the
// cut-out rows against that definition, and the sizes and faces the cut-outs take.
TEST(ShapeSprite, CutOutsAreTheOverlapsWithTheSixNeighbours)
{
    // The offset is where the neighbour's sprite lies relative to this one, in pixels. The three
    // numbers are the pixels lost per face: they add up to 72 for the top and bottom cut-outs and
    // 105 for the four at the sides.
    struct Case {
        Cut cut;
        Point offset;
        int red, blue, green;
    };
    const Case cases[] = {
        {CutTop, {0, -34}, 72, 0, 0},         {CutUpperRight, {30, -17}, 60, 0, 45},
        {CutLowerRight, {30, 17}, 0, 0, 105}, {CutBottom, {0, 34}, 0, 36, 36},
        {CutLowerLeft, {-30, 17}, 0, 105, 0}, {CutUpperLeft, {-30, -17}, 60, 45, 0},
    };
    // Shifted coordinates can leave the sprite, so the bounds must be tested before the row table
    // is indexed.
    auto opaque = [](int x, int y) {
        return x >= 0 && y >= 0 && x < SpriteWidth && y < SpriteHeight &&
               fullCubePixel(x, y) != colours::Black;
    };
    // Counts for each pixel how many cut-outs claim it, summed over the six cases; a maximum of 1
    // at the end proves that no two share a pixel.
    std::vector<int> owners(SpriteWidth * SpriteHeight, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "cut " << int(c.cut));
        int red = 0, blue = 0, green = 0;
        for (int y = 0; y < SpriteHeight; ++y) {
            for (int x = 0; x < SpriteWidth; ++x) {
                // For the top cut-out, pixel (12, 4) lies on the neighbour's (12, 38), which is
                // opaque, so it is cut. Pixel (11, 4) lies on (11, 38), which is transparent, so
                // the cut-out's row 4 starts at column 12 although the cube's starts at 11.
                const bool overlap = opaque(x, y) && opaque(x - c.offset.x, y - c.offset.y);
                ASSERT_EQ(inCutRows(c.cut, x, y), overlap) << x << "," << y;
                if (!overlap)
                    continue;
                owners[y * SpriteWidth + x] += 1;
                red += fullCubePixel(x, y) == colours::Red;
                blue += fullCubePixel(x, y) == colours::Blue;
                green += fullCubePixel(x, y) == colours::Green;
            }
        }
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(blue, c.blue);
        EXPECT_EQ(green, c.green);
    }
    // Pairwise disjoint, and rows 20 and 21 untouched.
    EXPECT_EQ(*std::max_element(owners.begin(), owners.end()), 1);
    for (int x = 0; x < SpriteWidth; ++x)
        EXPECT_EQ(owners[20 * SpriteWidth + x] + owners[21 * SpriteWidth + x], 0);
}

TEST(ShapeSprite, Counts)
{
    const MaskedImage &full = allSprites()[0];
    EXPECT_EQ(full.opaqueCount(), 1300);
    EXPECT_EQ(countColour(full, colours::Red), 440);
    EXPECT_EQ(countColour(full, colours::Blue), 430);
    EXPECT_EQ(countColour(full, colours::Green), 430);
    EXPECT_EQ(allSprites()[63].opaqueCount(), 736);

    // Starts above any possible count, as a sprite has only 40 x 42 = 1680 pixels.
    int fewestRed = 9999, fewestBlue = 9999, fewestGreen = 9999;
    for (int index = 0; index < ShapeCount; ++index) {
        const MaskedImage &sprite = allSprites()[index];
        const CutSet cuts = cutsFromGroupTable(index);
        // The sizes can simply be added because the cut-outs are disjoint. Shape 21 loses 105 + 72
        // + 105 = 282 pixels and keeps 1018; shape 63 loses 2 x 72 + 4 x 105 = 564 and keeps 736.
        int removed = 0;
        for (Cut cut : SixCuts)
            if (cuts & cut)
                removed += (cut == CutTop || cut == CutBottom) ? 72 : 105;
        EXPECT_EQ(sprite.opaqueCount(), 1300 - removed) << "shape " << index;
        fewestRed = std::min(fewestRed, countColour(sprite, colours::Red));
        fewestBlue = std::min(fewestBlue, countColour(sprite, colours::Blue));
        fewestGreen = std::min(fewestGreen, countColour(sprite, colours::Green));
    }
    // The minimum is reached when every cut-out touching the face is present: 440 - 72 - 60 - 60 =
    // 248 for red, and 430 - 45 - 105 - 36 = 244 for blue and for green.
    EXPECT_EQ(fewestRed, 248);
    EXPECT_EQ(fewestBlue, 244);
    EXPECT_EQ(fewestGreen, 244);
    EXPECT_EQ(countColour(allSprites()[56], colours::Red), 248);  // top, upper left, upper right
    EXPECT_EQ(countColour(allSprites()[22], colours::Blue), 244); // upper left, lower left, bottom
    EXPECT_EQ(countColour(allSprites()[30], colours::Green),
              244); // upper right, lower right, bottom
}

TEST(ShapeSprite, TransparentPixelsAreBlackAndNoOpaquePixelIs)
{
    for (int index = 0; index < ShapeCount; ++index) {
        const MaskedImage &sprite = allSprites()[index];
        for (int y = 0; y < SpriteHeight; ++y) {
            for (int x = 0; x < SpriteWidth; ++x) {
                // Compares both directions at once: a black opaque pixel fails just as a coloured
                // transparent one does.
                ASSERT_EQ(sprite.colour(x, y) == colours::Black, !sprite.isOpaque(x, y))
                    << "shape " << index << " at " << x << "," << y;
            }
        }
    }
}

TEST(ShapeSprite, AnchorAndSeedPointsKeepTheirFacesInEverySprite)
{
    // Sprite pixels that no cut-out may reach. Row 20 has no cut-outs at all, and in rows 17 and
    // 24 they stay within columns 0 to 5 and 34 to 39, far from columns 17 to 23.
    struct Probe {
        Point at;
        Rgb colour;
    };
    const Probe probes[] = {
        {{20, 20}, colours::Red}, // the anchor
        {{20, 17}, colours::Red}, // the eraser's seeds
        {{23, 24}, colours::Green},
        {{17, 24}, colours::Blue},
    };
    for (int index = 0; index < ShapeCount; ++index) {
        for (const Probe &probe : probes) {
            const MaskedImage &sprite = allSprites()[index];
            ASSERT_TRUE(sprite.isOpaque(probe.at.x, probe.at.y)) << "shape " << index;
            EXPECT_EQ(sprite.colour(probe.at.x, probe.at.y), probe.colour) << "shape " << index;
        }
    }
    // With the anchor here, a sprite whose top-left corner is at (70, 31) covers the picture point
    // (90, 51) with it.
    EXPECT_EQ(SpriteAnchor, (Point{20, 20}));
}

// A fill started on one pixel of a face can reach the whole face only if the face is a single
// region, whichever kind of neighbour the fill follows.
TEST(ShapeSprite, EachFaceIsOneRegionThroughEdgesAndThroughCorners)
{
    for (int index = 0; index < ShapeCount; ++index) {
        for (Rgb face : {colours::Red, colours::Blue, colours::Green}) {
            for (bool throughCorners : {false, true}) {
                EXPECT_EQ(regionCount(allSprites()[index], face, throughCorners), 1)
                    << "shape " << index << ", face #" << std::hex << face
                    << (throughCorners ? ", through corners" : ", through edges");
            }
        }
    }
}

TEST(ShapeSprite, MirroringSwapsLeftAndRightCutOuts)
{
    // Groups with one upper side cut-out swap with their partner 8 places away, so 17 (upper left,
    // lower left) becomes 25 (upper right, lower right). In the other groups both upper sides are
    // alike and only the lower ones trade places, which swaps the two lowest bits of the index: 5
    // becomes 6, while 4 and 7 stay.
    auto mirrorIndex = [](int i) {
        if ((i >= 16 && i <= 23) || (i >= 32 && i <= 39))
            return i + 8;
        if ((i >= 24 && i <= 31) || (i >= 40 && i <= 47))
            return i - 8;
        return (i & ~3) | ((i & 1) << 1) | ((i & 2) >> 1);
    };
    for (int index = 0; index < ShapeCount; ++index) {
        const MaskedImage &sprite = allSprites()[index];
        MaskedImage mirrored(SpriteWidth, SpriteHeight);
        for (int y = 0; y < SpriteHeight; ++y) {
            for (int x = 0; x < SpriteWidth; ++x) {
                if (!sprite.isOpaque(x, y))
                    continue;
                // Blue is the left face and green the right one, so moving the pixels alone would
                // leave the two colours on the wrong sides. Red lies across the middle and keeps
                // its colour.
                Rgb colour = sprite.colour(x, y);
                if (colour == colours::Blue)
                    colour = colours::Green;
                else if (colour == colours::Green)
                    colour = colours::Blue;
                // Column 0 goes to 39 and column 19 to 20, so the axis runs between the two middle
                // columns.
                mirrored.setOpaque(SpriteWidth - 1 - x, y, colour);
            }
        }
        EXPECT_EQ(mirrored, allSprites()[mirrorIndex(index)])
            << "shape " << index << " should mirror onto " << mirrorIndex(index);
    }
}

// Compares the finished pixels, each pair once, so two different cut-out sets that came out as the
// same picture would show up here.
TEST(ShapeSprite, NoTwoAreAlike)
{
    for (int a = 0; a < ShapeCount; ++a)
        for (int b = a + 1; b < ShapeCount; ++b)
            EXPECT_NE(allSprites()[a], allSprites()[b]) << a << " and " << b;
}
