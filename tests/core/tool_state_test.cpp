/*
 * Checks how the selected shape, the eraser and its label change together. Table cases replay a
 * list of button events on a fresh ToolState through apply(), test the invariants after each event
 * and compare the final state with the row. Separate tests cover the state before any event and
 * shape indexes outside 0 to 63.
 */
#include "core/ToolState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cubiscope;

namespace {

using Label = ToolState::EraserLabel;

// One event: a shape button for index k (k >= 0), the eraser button (Eraser) or Clear Image.
constexpr int Eraser = -1;
// Negative codes cannot collide with a shape index, but apply() therefore cannot pass -1 to
// selectShape(); the out-of-range test calls it directly.
constexpr int Clear = -2;

void apply(ToolState &tools, int event)
{
    if (event == Eraser)
        tools.toggleEraser();
    else if (event == Clear)
        tools.reset();
    else
        tools.selectShape(event);
}

} // namespace

TEST(ToolState, StartsWithTheFirstShapeAndTheEraserOffInItsInitialLabel)
{
    const ToolState tools;
    EXPECT_EQ(tools.CurrentShape(), 0);
    EXPECT_FALSE(tools.EraserOn());
    EXPECT_EQ(tools.eraserLabel(), Label::Initial);
}

TEST(ToolState, Transitions)
{
    struct Case {
        const char *name;
        std::vector<int> events;
        int shape;
        bool eraserOn;
        Label label;
    };
    const Case cases[] = {
        {"shape button", {5}, 5, false, Label::Off},
        {"last shape button", {63}, 63, false, Label::Off},
        {"the shape already selected still relabels", {0}, 0, false, Label::Off},
        {"eraser on keeps the shape", {12, Eraser}, 12, true, Label::On},
        {"eraser twice returns to the shape", {12, Eraser, Eraser}, 12, false, Label::Off},
        {"eraser three times", {Eraser, Eraser, Eraser}, 0, true, Label::On},
        {"a shape button switches the eraser off", {12, Eraser, 40}, 40, false, Label::Off},
        {"the selected shape's button switches it off too",
         {12, Eraser, 12},
         12,
         false,
         Label::Off},
        {"Clear Image", {37, Eraser, Clear}, 0, false, Label::Off},
        {"Clear Image at start-up relabels", {Clear}, 0, false, Label::Off},
        {"eraser after Clear Image", {37, Clear, Eraser}, 0, true, Label::On},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolState tools;
        for (int event : c.events) {
            apply(tools, event);
            // The invariants hold after every event.
            ASSERT_GE(tools.CurrentShape(), 0);
            ASSERT_LE(tools.CurrentShape(), 63);
            ASSERT_EQ(tools.eraserLabel() == Label::On, tools.EraserOn());
            // The first event ends Initial for good, even one that changes nothing else: Clear on
            // a new state leaves shape 0 and the eraser off, yet the label becomes Off.
            ASSERT_NE(tools.eraserLabel(), Label::Initial);
        }
        EXPECT_EQ(tools.CurrentShape(), c.shape);
        EXPECT_EQ(tools.EraserOn(), c.eraserOn);
        EXPECT_EQ(tools.eraserLabel(), c.label);
    }
}

TEST(ToolState, AShapeOutsideTheSetIsNeverSelected)
{
    for (int index : {-1, 64, 1000}) {
        ToolState tools;
        tools.selectShape(7);
        // With the eraser on beforehand, the checks below show that a rejected index still
        // switches it off, while shape 7 stays selected.
        tools.toggleEraser();
        tools.selectShape(index);
        EXPECT_EQ(tools.CurrentShape(), 7) << index;
        EXPECT_FALSE(tools.EraserOn()) << index;
    }
}
