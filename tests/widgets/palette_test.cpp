/*
 * Plays mouse gestures on the real shape and eraser buttons of the main window and compares the
 * result with a table of expected states. A step goes through perform as pointer events or, for
 * HandlerOnly, through runHandler as a direct call. After the last step the test reads the buttons
 * and the window's toolState() separately, so a button that disagrees with the state behind it
 * fails. Each case has a window of its own, so the order of the cases does not matter.
 */
#include "widgets/controls/SpeedButton.h"
#include "widgets/triangles.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace cubiscope;

namespace {

// What the user does to one button.
enum class Gesture {
    Click,           // press and release over it
    RightClick,      // with the secondary button
    MiddleClick,     // with the middle button
    DoubleClick,     // press, release, press, release
    ReleasedOutside, // press over it, release beside it
    DragOffAndBack,  // press, move off, move back, release over it
    HandlerOnly,     // no pointer at all: the window's handler for the button runs by itself
};

// The default gesture lets a case write {"SpeedButton6"} for a plain left click.
struct Step {
    const char *button; // object name
    Gesture gesture = Gesture::Click;
};

QAbstractButton *buttonNamed(const QWidget &window, const char *name)
{
    // The search goes by object name through the whole tree under the window. A name that is not
    // found is recorded as a failure, but the test runs on and the caller gets null.
    auto *button = window.findChild<QAbstractButton *>(QString::fromLatin1(name));
    EXPECT_TRUE(button) << name;
    return button;
}

// The handler that a click on the button named `name` runs, called directly.
void runHandler(TCubiscope &window, const QString &name)
{
    // Button names count from 1 and shape indices from 0: mid leaves "41" of "SpeedButton41", and
    // 41 - 1 selects shape 40. Every name other than the first two is read this way, so it must
    // end in a number.
    if (name == QStringLiteral("EraseCube"))
        window.EraseCubeClick();
    else if (name == QStringLiteral("ClearImage"))
        window.ClearImageClick();
    else
        window.SpeedButtonClick(name.mid(QStringLiteral("SpeedButton").size()).toInt() - 1);
}

void perform(QAbstractButton *button, Gesture gesture)
{
    const QPoint centre = button->rect().center();
    // Positions are relative to the button, so this is 20 pixels past its right edge at half its
    // height: for a button 30 by 20, the point (50, 10).
    const QPoint beside(button->width() + 20, button->height() / 2);
    switch (gesture) {
    case Gesture::Click:
        QTest::mouseClick(button, Qt::LeftButton, {}, centre);
        break;
    case Gesture::RightClick:
        QTest::mouseClick(button, Qt::RightButton, {}, centre);
        break;
    case Gesture::MiddleClick:
        QTest::mouseClick(button, Qt::MiddleButton, {}, centre);
        break;
    case Gesture::DoubleClick:
        // As the window system delivers it: the second press comes as a double-click event.
        QTest::mouseClick(button, Qt::LeftButton, {}, centre);
        QTest::mouseDClick(button, Qt::LeftButton, {}, centre);
        // The double-click event takes the place of the second press, and the second click is
        // complete only with the release after it. Without this line the button would stay down
        // and fail the isDown check at the end of the case.
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        break;
    case Gesture::ReleasedOutside:
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTest::mouseMove(button, beside);
        QTest::mouseRelease(button, Qt::LeftButton, {}, beside);
        break;
    case Gesture::HandlerOnly:
        break;
    case Gesture::DragOffAndBack:
        // A held button follows the pointer, up when it leaves and down when it returns. The click
        // counts because the release comes while the pointer is over the button.
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTest::mouseMove(button, beside);
        EXPECT_FALSE(button->isDown()) << "shows up while the pointer is off it";
        QTest::mouseMove(button, centre);
        EXPECT_TRUE(button->isDown()) << "shows pressed again when the pointer is back";
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        break;
    }
}

// WindowText is the look before a handler has relabelled the eraser, Black the look with the
// eraser off and Magenta the one with it on.
enum class Caption { WindowText, Black, Magenta };

// The shapes are a set rather than one index, so that no button down, or two at once, shows up as
// a difference.
struct Expected {
    std::set<int> downShapes; // indices of the shape buttons that are down
    int currentShape;
    bool eraserOn; // also whether EraseCube is down
    Caption caption;
};

} // namespace

// The palette and the eraser button as the user works them: each case is a sequence of
// gestures on the real buttons and the state that it must leave.
TEST(Palette, ClickSequences)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
        Expected expected;
    };
    // Shape indices are one below the button numbers. Each click on EraseCube toggles the eraser,
    // so a click followed by a double click goes on, off, on and ends with it on, while a double
    // click alone ends with it off.
    const Case cases[] = {
        {"start-up", {}, {{0}, 0, false, Caption::WindowText}},
        {"a shape button", {{"SpeedButton6"}}, {{5}, 5, false, Caption::Black}},
        {"the last shape button", {{"SpeedButton64"}}, {{63}, 63, false, Caption::Black}},
        {"the button already down stays down and relabels",
         {{"SpeedButton1"}},
         {{0}, 0, false, Caption::Black}},
        {"one shape after another",
         {{"SpeedButton6"}, {"SpeedButton34"}},
         {{33}, 33, false, Caption::Black}},
        {"eraser on", {{"SpeedButton13"}, {"EraseCube"}}, {{12}, 12, true, Caption::Magenta}},
        {"eraser twice returns to the same shape",
         {{"SpeedButton13"}, {"EraseCube"}, {"EraseCube"}},
         {{12}, 12, false, Caption::Black}},
        {"a double click on the eraser is two clicks",
         {{"EraseCube", Gesture::DoubleClick}},
         {{0}, 0, false, Caption::Black}},
        {"a double click on the eraser while it is on",
         {{"EraseCube"}, {"EraseCube", Gesture::DoubleClick}},
         {{0}, 0, true, Caption::Magenta}},
        {"a double click on a shape button",
         {{"SpeedButton20", Gesture::DoubleClick}},
         {{19}, 19, false, Caption::Black}},
        {"a shape button switches the eraser off",
         {{"SpeedButton13"}, {"EraseCube"}, {"SpeedButton41"}},
         {{40}, 40, false, Caption::Black}},
        {"the selected shape's button switches the eraser off too",
         {{"SpeedButton13"}, {"EraseCube"}, {"SpeedButton13"}},
         {{12}, 12, false, Caption::Black}},
        {"Clear Image resets the palette and the eraser",
         {{"SpeedButton38"}, {"EraseCube"}, {"ClearImage"}},
         {{0}, 0, false, Caption::Black}},
        {"Clear Image at start-up relabels the eraser",
         {{"ClearImage"}},
         {{0}, 0, false, Caption::Black}},
        {"right and middle buttons do nothing",
         {{"SpeedButton6", Gesture::RightClick},
          {"SpeedButton7", Gesture::MiddleClick},
          {"EraseCube", Gesture::RightClick},
          {"EraseCube", Gesture::MiddleClick}},
         {{0}, 0, false, Caption::WindowText}},
        {"the right button leaves the eraser on",
         {{"SpeedButton9"}, {"EraseCube"}, {"SpeedButton6", Gesture::RightClick}},
         {{8}, 8, true, Caption::Magenta}},
        {"a press released outside does nothing",
         {{"SpeedButton6", Gesture::ReleasedOutside}, {"EraseCube", Gesture::ReleasedOutside}},
         {{0}, 0, false, Caption::WindowText}},
        {"a press released outside leaves the eraser on",
         {{"EraseCube"}, {"EraseCube", Gesture::ReleasedOutside}},
         {{0}, 0, true, Caption::Magenta}},
        {"the palette and the eraser show the tool state, whoever changes it",
         {{"SpeedButton41", Gesture::HandlerOnly}, {"EraseCube", Gesture::HandlerOnly}},
         {{40}, 40, true, Caption::Magenta}},
        {"Clear Image's handler alone sets the first shape down",
         {{"SpeedButton38"}, {"EraseCube"}, {"ClearImage", Gesture::HandlerOnly}},
         {{0}, 0, false, Caption::Black}},
        {"dragged off and back is a click",
         {{"SpeedButton6", Gesture::DragOffAndBack}, {"EraseCube", Gesture::DragOffAndBack}},
         {{5}, 5, true, Caption::Magenta}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCubiscope window;
        window.show();
        // A failure here ends the whole test, so the remaining cases do not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const Step &step : c.steps) {
            if (step.gesture == Gesture::HandlerOnly)
                runHandler(window, QString::fromLatin1(step.button));
            else
                perform(buttonNamed(window, step.button), step.gesture);
        }

        std::set<int> down;
        for (int shape = 0; shape < 64; ++shape) {
            // The byte array is held in a variable because constData() points into it and is used
            // until the end of the loop body.
            const auto name = QStringLiteral("SpeedButton%1").arg(shape + 1).toLatin1();
            const QAbstractButton *button = buttonNamed(window, name.constData());
            if (button->isChecked())
                down.insert(shape);
            // isChecked() tells which shape is selected, isDown() whether a press is still held. A
            // gesture must leave no button held.
            EXPECT_FALSE(button->isDown()) << name.constData() << " is left pressed";
            EXPECT_FALSE(button->hasFocus()) << name.constData();
        }
        EXPECT_EQ(down, c.expected.downShapes);
        EXPECT_EQ(window.toolState().CurrentShape(), c.expected.currentShape);
        EXPECT_EQ(window.toolState().EraserOn(), c.expected.eraserOn);

        const QAbstractButton *eraser = buttonNamed(window, "EraseCube");
        EXPECT_EQ(eraser->isChecked(), c.expected.eraserOn);
        EXPECT_FALSE(eraser->hasFocus());
        const QColor colour = eraser->palette().color(QPalette::ButtonText);
        switch (c.expected.caption) {
        case Caption::WindowText:
            // The colour alone cannot tell this case from Black where the theme's text is black
            // too, so the label's own state is checked as well.
            EXPECT_EQ(window.toolState().eraserLabel(), ToolState::EraserLabel::Initial)
                << "no handler has relabelled the eraser";
            EXPECT_EQ(colour, window.palette().color(QPalette::WindowText));
            EXPECT_EQ(eraser->text(), QStringLiteral("Erase Cube"));
            EXPECT_FALSE(eraser->font().bold());
            break;
        case Caption::Black:
            EXPECT_EQ(colour, QColor(0, 0, 0));
            EXPECT_EQ(eraser->text(), QStringLiteral("Erase Cube"));
            EXPECT_FALSE(eraser->font().bold());
            break;
        case Caption::Magenta:
            EXPECT_EQ(colour, QColor(255, 0, 255));
            EXPECT_EQ(eraser->text(), QStringLiteral("ERASER ON"));
            EXPECT_TRUE(eraser->font().bold());
            break;
        }
        EXPECT_FALSE(eraser->font().italic() || eraser->font().underline() ||
                     eraser->font().strikeOut());
    }
}
