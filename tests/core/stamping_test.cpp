#include "core/Lattice.h"
#include "core/MaskedImage.h"
#include "core/Raster.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/ToolState.h"
#include "support/PictureText.h"
#include "support/Sprites.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace cubiscope;
using test::pictureDifference;
using test::sprites;

namespace {

// The shape that has exactly these cut-outs.
int shapeWith(CutSet cuts)
{
    for (int index = 0; index < ShapeCount; ++index)
        if (ShapeCuts(index) == cuts)
            return index;
    ADD_FAILURE() << "no shape has cut-outs " << int(cuts);
    return 0;
}

bool anyFace(Rgb)
{
    return true;
}

// The picture as the rules make it, kept apart from the code under test: cubes are laid on a
// blank picture pixel by pixel, the sprite's top-left corner at (30·c + 10, 17·d − 3), and the
// picture remembers which cube shows where, so that erasing a cube is "its visible pixels turn
// silver".
class ExpectedPicture {
public:
    ExpectedPicture(int width, int height)
        : picture(blankPicture(width, height)),
          owner(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), NoCube)
    {}

    static constexpr int NoCube = -1;

    void stamp(int cube, int shape, Cell cell)
    {
        const MaskedImage &sprite = sprites()[shape];
        const int left = 30 * cell.c + 10;
        const int top = 17 * cell.d - 3;
        for (int y = 0; y < sprite.height(); ++y) {
            for (int x = 0; x < sprite.width(); ++x) {
                if (sprite.isOpaque(x, y) && picture.contains(left + x, top + y)) {
                    picture.setPixel(left + x, top + y, sprite.colour(x, y));
                    ownerAt(left + x, top + y) = cube;
                }
            }
        }
    }

    // Every pixel that still shows `cube` turns silver; whatever it covered stays lost.
    void erase(int cube, const std::function<bool(Rgb)> &faces = anyFace)
    {
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (ownerAt(x, y) == cube && faces(picture.pixel(x, y))) {
                    picture.setPixel(x, y, colours::Silver);
                    ownerAt(x, y) = NoCube;
                }
            }
        }
    }

    int &ownerAt(int x, int y) { return owner[static_cast<std::size_t>(y * picture.width() + x)]; }

    Raster picture;
    std::vector<int> owner;
};

// A press as the window makes it, also checking that the reported area holds every change.
PressResult press(Raster &picture, int x, int y, int shape = 0, bool eraser = false)
{
    ToolState tools;
    tools.selectShape(shape);
    if (eraser)
        tools.toggleEraser();
    const Raster before = picture;
    const PressResult result = pressAt(picture, sprites(), tools, x, y);
    const Rect &r = result.changed;
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const bool reported = px >= r.x && px < r.right() && py >= r.y && py < r.bottom();
            if (picture.pixel(px, py) != before.pixel(px, py) && !reported) {
                ADD_FAILURE() << "(" << px << ", " << py << ") changed outside the reported area";
                return result;
            }
        }
    }
    return result;
}

// A press in the middle of a cell.
Point inside(Cell cell)
{
    return {30 * cell.c + 15, 17 * cell.d + 8};
}

} // namespace

TEST(Stamping, WorkedExamples)
{
    struct Case {
        const char *name;
        Point at;
        PressOutcome outcome;
        Cell stamped; // meaningful when stamped
    };
    const Case cases[] = {
        {"lattice cell (2, 2)", {75, 40}, PressOutcome::Stamped, {2, 2}},
        {"off the lattice", {75, 20}, PressOutcome::Refused, {}},
        {"cell (0, 0), clipped at the top", {0, 0}, PressOutcome::Stamped, {0, 0}},
        {"cell (1, 0)", {30, 0}, PressOutcome::Refused, {}},
        {"cell (1, 1), last pixel", {59, 33}, PressOutcome::Stamped, {1, 1}},
        {"right edge, lattice point outside", {985, 480}, PressOutcome::Stamped, {32, 28}},
        {"bottom edge, lattice point outside", {935, 499}, PressOutcome::Stamped, {31, 29}},
        {"bottom right, off the lattice", {985, 499}, PressOutcome::Refused, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Raster picture = blankPicture(986, 500);
        ExpectedPicture expected(986, 500);
        EXPECT_EQ(press(picture, c.at.x, c.at.y, 0).outcome, c.outcome);
        if (c.outcome == PressOutcome::Stamped)
            expected.stamp(1, 0, c.stamped);
        EXPECT_EQ(pictureDifference(picture, expected.picture), "");
    }

    // The sprite of (75, 40) has its top-left corner at (70, 31) and its anchor covers the dot.
    Raster picture = blankPicture(986, 500);
    press(picture, 75, 40);
    EXPECT_EQ(picture.pixel(90, 51), colours::Red);
    EXPECT_EQ(picture.pixel(89, 31), colours::Red);  // the top vertex, sprite pixel (19, 0)
    EXPECT_EQ(picture.pixel(88, 72), colours::Blue); // the bottom vertex, sprite pixel (18, 41)
}

TEST(Stamping, EveryShapeStampedAloneAndErasedLeavesTheBlankPictureLessItsDot)
{
    const Cell cell{4, 2};
    for (int shape = 0; shape < ShapeCount; ++shape) {
        SCOPED_TRACE(testing::Message() << "shape " << shape);
        Raster picture = blankPicture(300, 200);
        ExpectedPicture expected(300, 200);
        press(picture, inside(cell).x, inside(cell).y, shape);
        expected.stamp(1, shape, cell);
        ASSERT_EQ(pictureDifference(picture, expected.picture), "");

        // The same shape again changes nothing; erasing clears the whole cube, and the dot it
        // stood on stays gone.
        press(picture, inside(cell).x, inside(cell).y, shape);
        ASSERT_EQ(pictureDifference(picture, expected.picture), "");
        EXPECT_EQ(press(picture, inside(cell).x, inside(cell).y, 0, true).outcome,
                  PressOutcome::Erased);
        Raster blank = blankPicture(300, 200);
        blank.setPixel(150, 51, colours::Silver);
        ASSERT_EQ(pictureDifference(picture, blank), "");
    }
}

TEST(Stamping, AnotherShapeOnTheSameCellOverPrintsOnlyWhereItIsOpaque)
{
    Raster picture = blankPicture(200, 120);
    ExpectedPicture expected(200, 120);
    const int withAllCuts = 63;
    press(picture, 75, 40, 0);
    press(picture, 75, 40, withAllCuts);
    expected.stamp(1, 0, {2, 2});
    expected.stamp(2, withAllCuts, {2, 2});
    EXPECT_EQ(pictureDifference(picture, expected.picture), "");
    EXPECT_EQ(picture.pixel(89, 31), colours::Red) << "the full cube's top vertex stays";
}

// Two cubes on nearest lattice points: which one shows where their outlines overlap, and that
// erasing either one clears exactly what still shows of it.
TEST(Stamping, NeighboursOverlapOnlyInTheirFacingCutOuts)
{
    struct Direction {
        const char *name;
        Cell neighbour; // relative to the first cube's cell
        Cut toward;     // the first cube's cut-out toward the neighbour
        Cut opposite;   // the neighbour's cut-out toward the first cube
    };
    const Direction directions[] = {
        {"above", {0, -2}, CutTop, CutBottom},
        {"upper right", {1, -1}, CutUpperRight, CutLowerLeft},
        {"lower right", {1, 1}, CutLowerRight, CutUpperLeft},
        {"below", {0, 2}, CutBottom, CutTop},
        {"lower left", {-1, 1}, CutLowerLeft, CutUpperRight},
        {"upper left", {-1, -1}, CutUpperLeft, CutLowerRight},
    };
    enum Shows { First, Second, Background };
    struct Case {
        const char *name;
        bool firstCut, secondCut; // the facing cut-outs
        bool secondStampedFirst;
        Shows overlap;
    };
    const Case cases[] = {
        {"full cubes: the later shows", false, false, false, Second},
        {"full cubes, other order", false, false, true, First},
        {"a cut-out toward the earlier cube", true, false, true, Second},
        {"a cut-out toward the later cube", true, false, false, Second},
        {"facing cut-outs keep what lay there", true, true, false, Background},
    };
    const Cell first{4, 4};
    for (const Direction &dir : directions) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << dir.name << ": " << c.name);
            const Cell second{first.c + dir.neighbour.c, first.d + dir.neighbour.d};
            const int firstShape = c.firstCut ? shapeWith(dir.toward) : 0;
            const int secondShape = c.secondCut ? shapeWith(dir.opposite) : 0;

            Raster picture = blankPicture(300, 220);
            ExpectedPicture expected(300, 220);
            auto stampFirst = [&] {
                press(picture, inside(first).x, inside(first).y, firstShape);
                expected.stamp(1, firstShape, first);
            };
            auto stampSecond = [&] {
                press(picture, inside(second).x, inside(second).y, secondShape);
                expected.stamp(2, secondShape, second);
            };
            if (c.secondStampedFirst) {
                stampSecond();
                stampFirst();
            } else {
                stampFirst();
                stampSecond();
            }
            ASSERT_EQ(pictureDifference(picture, expected.picture), "");

            // The overlap, the first full cube's cut-out toward the second, shows as the case
            // says.
            const MaskedImage &full = sprites()[0];
            const MaskedImage &cutFirst = sprites()[shapeWith(dir.toward)];
            const Raster blank = blankPicture(300, 220);
            int overlap = 0;
            for (int y = 0; y < SpriteHeight; ++y) {
                for (int x = 0; x < SpriteWidth; ++x) {
                    if (!full.isOpaque(x, y) || cutFirst.isOpaque(x, y))
                        continue;
                    ++overlap;
                    const int px = 30 * first.c + 10 + x, py = 17 * first.d - 3 + y;
                    const int sx = px - (30 * second.c + 10), sy = py - (17 * second.d - 3);
                    const Rgb wanted = c.overlap == First    ? full.colour(x, y)
                                       : c.overlap == Second ? full.colour(sx, sy)
                                                             : blank.pixel(px, py);
                    ASSERT_EQ(picture.pixel(px, py), wanted) << "sprite pixel " << x << "," << y;
                }
            }
            EXPECT_EQ(overlap, dir.neighbour.c == 0 ? 72 : 105);

            // Erasing either cube clears what shows of it and nothing of the other.
            for (int erased : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "erasing cube " << erased);
                Raster afterErase = picture;
                ExpectedPicture expectedAfter = expected;
                const Point at = inside(erased == 1 ? first : second);
                press(afterErase, at.x, at.y, 0, true);
                expectedAfter.erase(erased);
                EXPECT_EQ(pictureDifference(afterErase, expectedAfter.picture), "");
            }
        }
    }
}

TEST(Stamping, EraserOverTheBackgroundChangesNothing)
{
    const Raster blank = blankPicture(300, 200);
    for (Point at : {Point{75, 40}, Point{75, 20}, Point{0, 0}, Point{299, 199}}) {
        Raster picture = blank;
        const PressResult result = press(picture, at.x, at.y, 0, true);
        EXPECT_EQ(result.outcome, PressOutcome::Erased);
        EXPECT_TRUE(result.changed.isEmpty());
        EXPECT_EQ(picture, blank);
    }
}

// The eraser has no lattice test: in the off-lattice cell just above a lattice cell its red seed
// lands on the top vertex of the cube standing there, and its other seeds on that cube's top face.
TEST(Stamping, EraserAboveALatticeCellTakesTheTopFaceOfTheCubeBelow)
{
    const Cell cube{4, 4};
    const Cell above{4, 3};
    struct Case {
        const char *name;
        int shape;
        bool topFaceGoes;
    };
    const Case cases[] = {
        {"with its top vertex", 0, true},
        {"with its top vertex, other cut-outs", shapeWith(CutBottom | CutLowerLeft), true},
        {"without its top vertex", shapeWith(CutTop), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Raster picture = blankPicture(300, 200);
        ExpectedPicture expected(300, 200);
        press(picture, inside(cube).x, inside(cube).y, c.shape);
        expected.stamp(1, c.shape, cube);
        press(picture, inside(above).x, inside(above).y, 0, true);
        if (c.topFaceGoes)
            expected.erase(1, [](Rgb colour) { return colour == colours::Red; });
        EXPECT_EQ(pictureDifference(picture, expected.picture), "");
    }
}

TEST(Stamping, EraserSeedsOutsideThePictureFillNothing)
{
    // The cube of cell (32, 28) stands on (990, 493), right of a 986-wide picture: all three of
    // its seed points fall outside, so its visible part cannot be erased there.
    Raster picture = blankPicture(986, 500);
    press(picture, 985, 480);
    const Raster stamped = picture;
    press(picture, 985, 480, 0, true);
    EXPECT_EQ(pictureDifference(picture, stamped), "");

    // At the top edge the top face's seed (30, 14) lies inside and clears the clipped cube.
    press(picture, 0, 0);
    press(picture, 0, 0, 0, true);
    EXPECT_EQ(pictureDifference(picture,
                                [&] {
                                    Raster expected = stamped;
                                    expected.setPixel(30, 17, colours::Silver);
                                    return expected;
                                }()),
              "");
}

TEST(Stamping, SpriteOriginPutsTheAnchorOnTheLatticePoint)
{
    EXPECT_EQ(spriteOrigin({2, 2}), (Point{70, 31}));
    EXPECT_EQ(spriteOrigin({0, 0}), (Point{10, -3}));
    EXPECT_EQ(spriteOrigin({1, 1}), (Point{40, 14}));
}
