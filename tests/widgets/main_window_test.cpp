/*
 * Drives the main window through real Qt events and checks its layout, first painting, clearing
 * and ending. Each test builds its own window, so no drawing carries over from one to the next.
 * The drawing starts with a timer tick, so tests that look at the picture first wait for
 * gridDrawn() and then compare drawBuffer() with blankPicture(). The tests of ending either call
 * the exit handler directly or run the application's event loop and read its exit status.
 */
#include "core/Lattice.h"
#include "widgets/DrawingArea.h"
#include "widgets/controls/SpeedButton.h"
#include "widgets/triangles.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace cubiscope;

namespace {

// A name that is not found gives a null QRect, so the caller's comparison fails under that name
// and the remaining controls are still checked.
QRect geometryOf(const QWidget &window, const char *name)
{
    const auto *child = window.findChild<QWidget *>(QString::fromLatin1(name));
    return child ? child->geometry() : QRect();
}

} // namespace

TEST(MainWindow, CoversTheScreenWithTheControlsInPlace)
{
    TCubiscope window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // geometry() leaves out any window frame, so it is the client area that must start at 0,0 and
    // measure 1024 x 768.
    EXPECT_EQ(window.geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Cubiscope"));

    struct Expected {
        const char *name;
        QRect geometry;
    };
    // Each rectangle is relative to the control's own parent, which is why ClearImage and
    // SaveImage can both sit at 8,8. The values are exact and not a regular grid: SpeedButton49
    // has its top at 104 but SpeedButton50 at 103, and SpeedButton34 is 41 wide, not 40.
    const Expected controls[] = {
        {"ImageBorderBevel", {8, 8, 1002, 516}}, {"Image1", {16, 16, 986, 500}},
        {"ButtonPanel", {8, 534, 777, 201}},     {"ErasePanel", {896, 534, 113, 73}},
        {"ControlPanel", {896, 630, 113, 105}},  {"ClearImage", {8, 8, 97, 25}},
        {"EraseCube", {8, 40, 97, 25}},          {"SaveImage", {8, 8, 97, 25}},
        {"HelpAbout", {8, 40, 97, 25}},          {"Exit", {8, 72, 97, 25}},
        {"SpeedButton1", {8, 8, 40, 42}},        {"SpeedButton34", {440, 104, 41, 42}},
        {"SpeedButton49", {8, 104, 40, 42}},     {"SpeedButton50", {56, 103, 40, 42}},
        {"SpeedButton57", {8, 151, 40, 42}},     {"SpeedButton41", {392, 152, 40, 42}},
        {"SpeedButton64", {344, 151, 40, 42}},   {"SpeedButton48", {728, 152, 40, 42}},
    };
    for (const Expected &c : controls)
        EXPECT_EQ(geometryOf(window, c.name), c.geometry) << c.name;

    // In Qt button text a doubled ampersand shows as one, while a single one would mark a shortcut
    // letter; text() returns both characters.
    const QString captions[][2] = {{QStringLiteral("ClearImage"), QStringLiteral("Clear Image")},
                                   {QStringLiteral("SaveImage"), QStringLiteral("Save Image")},
                                   {QStringLiteral("HelpAbout"), QStringLiteral("Help && About")},
                                   {QStringLiteral("Exit"), QStringLiteral("Exit")}};
    for (const auto &caption : captions) {
        const auto *button = window.findChild<QPushButton *>(caption[0]);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), caption[1]);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(window.drawBuffer().width(), 986);
    EXPECT_EQ(window.drawBuffer().height(), 500);
}

TEST(MainWindow, FirstTickPaintsTheBlankPictureAndShowsIt)
{
    TCubiscope window;
    window.show();
    // Before any event is handled: under load the window may take longer to show than the tick.
    EXPECT_FALSE(window.gridDrawn());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.gridDrawn(), 2000);
    EXPECT_EQ(window.drawBuffer(), blankPicture(986, 500));

    QTest::qWait(150);
    const QImage shown = window.grab(QRect(16, 16, 986, 500)).toImage();
    // Wraps the buffer's pixels without copying them, at 4 bytes a pixel and so 3944 bytes a row.
    // The conversion is needed because QImage's comparison treats images of different formats as
    // unequal.
    const QImage expected = QImage(reinterpret_cast<const uchar *>(window.drawBuffer().constBits()),
                                   986, 500, 986 * 4, QImage::Format_RGB32)
                                .convertToFormat(shown.format());
    EXPECT_TRUE(shown == expected);
}

TEST(MainWindow, ClearImagePaintsTheBlankPictureAgain)
{
    TCubiscope window;
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.gridDrawn(), 2000);
    // This must come after the first tick, which would otherwise paint the blank picture over the
    // cube. The check below proves that there is something to clear.
    window.Image1MouseDown({75, 40});
    ASSERT_NE(window.drawBuffer(), blankPicture(986, 500));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ClearImage")),
                      Qt::LeftButton);
    EXPECT_EQ(window.drawBuffer(), blankPicture(986, 500));
}

// Exit releases the picture: a first tick still to come must never run after it.
TEST(MainWindow, ExitBeforeTheFirstTickCancelsTheTick)
{
    TCubiscope window;
    window.show();
    window.ExitClick();
    QTest::qWait(300); // three times the tick's delay
    EXPECT_FALSE(window.gridDrawn());
    // A width of 0 shows that the picture has been released.
    EXPECT_EQ(window.drawBuffer().width(), 0);
    EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, EscAndExitEndTheProgramButEscWithAModifierDoesNot)
{
    struct Case {
        const char *name;
        std::function<void(TCubiscope &)> act;
        bool ends;
    };
    const Case cases[] = {
        {"Esc", [](TCubiscope &w) { QTest::keyClick(&w, Qt::Key_Escape); }, true},
        {"Exit",
         [](TCubiscope &w) {
             QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Exit")), Qt::LeftButton);
         },
         true},
        {"Shift+Esc", [](TCubiscope &w) { QTest::keyClick(&w, Qt::Key_Escape, Qt::ShiftModifier); },
         false},
        {"Ctrl+Esc",
         [](TCubiscope &w) { QTest::keyClick(&w, Qt::Key_Escape, Qt::ControlModifier); }, false},
        {"Alt+Esc", [](TCubiscope &w) { QTest::keyClick(&w, Qt::Key_Escape, Qt::AltModifier); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCubiscope window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The event loop ends with status 0 when the window closes; otherwise the guard timer
        // ends it with 7. The guard belongs to this case: left running, it would end a later
        // test's event loops.
        QObject guard;
        // The zero timer fires only once exec() is running, so the action ends a live event loop.
        // Capturing by reference is sound because exec() returns before the window and the case go
        // away.
        QTimer::singleShot(0, &window, [&] { c.act(window); });
        // A case that must not end the program waits out its whole guard time, so that is kept to
        // 300 ms; the 5000 ms is only an upper limit for the others.
        QTimer::singleShot(c.ends ? 5000 : 300, &guard, [] { QCoreApplication::exit(7); });
        EXPECT_EQ(QCoreApplication::exec(), c.ends ? 0 : 7);
        EXPECT_EQ(window.isVisible(), !c.ends);
    }
}

TEST(MainWindow, CannotBeResized)
{
    TCubiscope window;
    // Equal minimum and maximum sizes are what fix the window's size. These properties are set by
    // construction, so the window need not be shown.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
}
