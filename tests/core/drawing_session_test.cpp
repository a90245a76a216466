/*
 * Drives a DrawingSession through short scripts of user actions and compares what it holds and
 * returns with expectations written out by hand. A script is a list of Steps; run() turns each
 * into one session call and its result into an Answer, so that calls with different return types
 * fit one table. Expected pictures come from blankWith(), which stamps sprites straight onto a
 * blank picture without going through the session. Most checks look at the state after the last
 * step.
 */
#include "core/DrawingSession.h"
#include "core/Lattice.h"
#include "core/ShapeSprite.h"
#include "support/PictureText.h"
#include "support/Sprites.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cubiscope;
using test::pictureDifference;
using test::sprites;

namespace {

// A blank picture with the given shapes stamped on it at the cells' sprite corners,
// (30·c + 10, 17·d − 3).
Raster blankWith(int width, int height, std::vector<std::pair<int, Cell>> cubes = {})
{
    // A sprite may reach over the picture's edge, as cell (0, 0) does with its top at −3;
    // drawMasked() clips it.
    Raster picture = blankPicture(width, height);
    for (const auto &[shape, cell] : cubes)
        picture.drawMasked(sprites()[shape], 30 * cell.c + 10, 17 * cell.d - 3);
    return picture;
}

// Cubes of the expected pictures, shapes at lattice cells.
const std::vector<std::pair<int, Cell>> WholeCubeAt22 = {{0, {2, 2}}};
// Each pair is a sprite index followed by the cell's c and d.
const std::vector<std::pair<int, Cell>> Shape21At22 = {{21, {2, 2}}};
const std::vector<std::pair<int, Cell>> WholeCubesAt22And00 = {{0, {2, 2}}, {0, {0, 0}}};

// One user action. Press takes a and b as x and y, Resize as width and height, and Shape takes a
// as the shape's index; the other kinds ignore both.
struct Step {
    enum Kind { Tick, Press, Clear, Shape, Eraser, Resize } kind;
    int a = 0;
    int b = 0;
};

// What one step returned: the area to repaint, and for a press its outcome.
struct Answer {
    // Stays empty for steps that ask for no repaint.
    Rect repaint;
    PressOutcome outcome = PressOutcome::Refused;
};

// Carries out one step on the session. Kinds other than Press leave the outcome at its default,
// Refused, which is also what the table's rows expect when they name none, so the two can be
// compared after any step.
Answer run(DrawingSession &session, Step step)
{
    switch (step.kind) {
    case Step::Tick:
        return {session.firstTick()};
    case Step::Press: {
        const PressResult result = session.press(step.a, step.b);
        return {result.changed, result.outcome};
    }
    case Step::Clear:
        return {session.clearImage()};
    case Step::Shape:
        session.selectShape(step.a);
        // Choosing a tool returns no area, so the answer is the empty one.
        return {};
    case Step::Eraser:
        session.toggleEraser();
        return {};
    case Step::Resize:
        return {session.resizeDrawingArea(step.a, step.b)};
    }
    // Each kind returns above; this serves only a value outside the enum's list.
    return {};
}

} // namespace

// Each row starts a session on a 200 × 120 drawing area and runs its steps; the picture, the tool
// state, whether a drawing is held, and what the last step asked to repaint must be as given.
TEST(DrawingSession, ClicksTicksAndNewLayoutsFollowTheSessionsRules)
{
    // The repaint area when the whole starting picture must be shown.
    const Rect whole{0, 0, 200, 120};
    struct Case {
        const char *name;
        std::vector<Step> steps;
        // A function rather than a finished picture, so that a row can build its picture in steps,
        // as the eraser's row does.
        std::function<Raster()> picture;
        int shape = 0;
        bool eraser = false;
        bool drawing = false;
        // What the last step alone must return; answers of earlier steps are not compared.
        Answer last{};
    };
    // The presses at (75, 40) hit cell (2, 2), whose sprite corner is 30 · 2 + 10 = 70 and 17 · 2
    // − 3 = 31, hence the repaint area {70, 31, 40, 42} for a sprite of 40 × 42. The press at (15,
    // 8) hits cell (0, 0) with its corner at (10, −3): three rows fall above the picture, which
    // leaves {10, 0, 40, 39}.
    const Case cases[] = {
        {"the first tick paints the blank picture and shows it whole",
         {{Step::Tick}},
         [] { return blankWith(200, 120); },
         0,
         false,
         false,
         {whole}},
        {"later ticks paint nothing",
         {{Step::Tick}, {Step::Press, 75, 40}, {Step::Tick}},
         [] { return blankWith(200, 120, WholeCubeAt22); },
         0,
         false,
         true,
         {}},
        {"a cube stamped before the first tick is painted over, and is no drawing",
         {{Step::Press, 75, 40}, {Step::Tick}},
         [] { return blankWith(200, 120); },
         0,
         false,
         false,
         {whole}},
        {"a press on a lattice cell stamps the chosen shape",
         {{Step::Tick}, {Step::Shape, 21}, {Step::Press, 75, 40}},
         [] { return blankWith(200, 120, Shape21At22); },
         21,
         false,
         true,
         {{70, 31, 40, 42}, PressOutcome::Stamped}},
        {"a press off the lattice is refused and draws nothing",
         {{Step::Tick}, {Step::Press, 75, 20}},
         [] { return blankWith(200, 120); },
         0,
         false,
         false,
         {{}, PressOutcome::Refused}},
        {"the eraser clears the cube's three faces, and the dot under its anchor stays silver",
         {{Step::Tick}, {Step::Press, 75, 40}, {Step::Eraser}, {Step::Press, 75, 40}},
         [] {
             // Erasing fills with silver and does not bring back the lattice dot that the cube
             // covered. That dot lies 20 pixels right of and below the sprite corner (70, 31).
             Raster picture = blankWith(200, 120);
             picture.setPixel(90, 51, colours::Silver); // the dot under the cube's anchor
             return picture;
         },
         0,
         true,
         true,
         {{70, 31, 40, 42}, PressOutcome::Erased}},
        {"an eraser press over the background changes nothing and is no drawing",
         {{Step::Tick}, {Step::Eraser}, {Step::Press, 75, 40}},
         [] { return blankWith(200, 120); },
         0,
         true,
         false,
         {{}, PressOutcome::Erased}},
        {"a shape button switches the eraser off",
         {{Step::Tick}, {Step::Eraser}, {Step::Shape, 63}},
         [] { return blankWith(200, 120); },
         63,
         false,
         false,
         {}},
        {"Clear Image: blank picture, eraser off, first shape, no drawing",
         {{Step::Tick}, {Step::Shape, 37}, {Step::Press, 75, 40}, {Step::Eraser}, {Step::Clear}},
         [] { return blankWith(200, 120); },
         0,
         false,
         false,
         {whole}},
        {"a new layout before the first tick gives a picture of its size for the tick",
         {{Step::Resize, 150, 90}, {Step::Tick}},
         [] { return blankWith(150, 90); },
         0,
         false,
         false,
         {{0, 0, 150, 90}}},
        {"a new layout with nothing drawn gives a new blank picture, shown whole",
         {{Step::Tick}, {Step::Press, 75, 20}, {Step::Resize, 150, 90}},
         [] { return blankWith(150, 90); },
         0,
         false,
         false,
         {{0, 0, 150, 90}}},
        {"a new layout of the same size repaints nothing",
         {{Step::Tick}, {Step::Resize, 200, 120}},
         [] { return blankWith(200, 120); },
         0,
         false,
         false,
         {}},
        {"once something is drawn a smaller layout keeps the picture whole",
         {{Step::Tick}, {Step::Press, 75, 40}, {Step::Resize, 100, 60}},
         [] { return blankWith(200, 120, WholeCubeAt22); },
         0,
         false,
         true,
         {}},
        {"once something is drawn a larger layout keeps the picture as it is",
         {{Step::Tick}, {Step::Press, 75, 40}, {Step::Resize, 300, 200}, {Step::Press, 15, 8}},
         [] { return blankWith(200, 120, WholeCubesAt22And00); },
         0,
         false,
         true,
         {{10, 0, 40, 39}, PressOutcome::Stamped}},
        {"Clear Image after a kept picture starts anew at the drawing area's size",
         {{Step::Tick}, {Step::Press, 75, 40}, {Step::Resize, 100, 60}, {Step::Clear}},
         [] { return blankWith(100, 60); },
         0,
         false,
         false,
         {{0, 0, 100, 60}}},
        {"after Clear Image a new layout is followed again",
         {{Step::Tick}, {Step::Press, 75, 40}, {Step::Clear}, {Step::Resize, 100, 60}},
         [] { return blankWith(100, 60); },
         0,
         false,
         false,
         {{0, 0, 100, 60}}},
        {"a drawing area of no size gets a picture of one pixel",
         {{Step::Tick}, {Step::Resize, 0, -5}},
         [] { return blankWith(1, 1); },
         0,
         false,
         false,
         {{0, 0, 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, so no tool state or drawing carries over from the row
        // before.
        DrawingSession session(sprites(), 200, 120);
        Answer last;
        // Each answer overwrites the one before, which leaves the last step's for the checks
        // below.
        for (const Step &step : c.steps)
            last = run(session, step);
        // An empty string means no difference. The expected picture has its own size, so rows with
        // a Resize also tell whether the picture followed the layout or was kept.
        EXPECT_EQ(pictureDifference(session.drawBuffer(), c.picture()), "");
        EXPECT_EQ(session.toolState().CurrentShape(), c.shape);
        EXPECT_EQ(session.toolState().EraserOn(), c.eraser);
        EXPECT_EQ(session.hasDrawing(), c.drawing);
        // True for each row because every script has a Tick; a later Clear or Resize must not undo
        // it.
        EXPECT_TRUE(session.gridDrawn());
        EXPECT_EQ(last.repaint, c.last.repaint);
        EXPECT_EQ(last.outcome, c.last.outcome);
    }
}

// The eraser fills with the picture's fill colour, which the blank picture makes silver: a
// picture made anew by a layout or by Clear Image must keep erasing to silver.
TEST(DrawingSession, EveryNewPictureErasesToSilver)
{
    // Nothing is drawn yet when the layout changes, so the session replaces its picture with a new
    // one of 150 × 90. The fill colour belongs to the picture, not to the session's tools, so the
    // new one needs it set again.
    DrawingSession session(sprites(), 200, 120);
    session.firstTick();
    session.resizeDrawingArea(150, 90);
    session.press(75, 40);
    session.toggleEraser();
    // The same point as the stamp before, now with the eraser on. The sprite's area, x 70 to 109
    // and y 31 to 72, lies wholly inside the smaller picture, so no clipping affects the result.
    session.press(75, 40);
    Raster expected = blankWith(150, 90);
    // The blank picture has its lattice dot here; after erasing it must be silver like the faces
    // around it.
    expected.setPixel(90, 51, colours::Silver);
    EXPECT_EQ(pictureDifference(session.drawBuffer(), expected), "");
}
