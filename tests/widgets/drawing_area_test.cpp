#include "core/CubeCursor.h"
#include "core/Lattice.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "support/PictureText.h"
#include "support/ShownPixels.h"
#include "widgets/DrawingArea.h"
#include "widgets/controls/SpeedButton.h"
#include "widgets/triangles.h"

#include <QApplication>
#include <QBitmap>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

using namespace cubiscope;
using test::pictureDifference;
using test::shownPixels;
using test::toRaster;

namespace {

// A shown main window after its first repaint tick, with the beep counted instead of sounded.
struct DrawingWindow {
    DrawingWindow()
    {
        window.setBeep([this] { ++beeps; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.gridDrawn(); }, 2000));
        area = window.findChild<DrawingArea *>(QStringLiteral("Image1"));
        EXPECT_TRUE(area);
    }

    QAbstractButton *button(const QString &name) const
    {
        return window.findChild<QAbstractButton *>(name);
    }

    // The buttons' and the tool state's whole state, to see that a press changes none of it.
    std::vector<int> controlState() const
    {
        std::vector<int> state{window.toolState().CurrentShape(), window.toolState().EraserOn(),
                               static_cast<int>(window.toolState().eraserLabel())};
        for (int n = 1; n <= 64; ++n)
            state.push_back(button(QStringLiteral("SpeedButton%1").arg(n))->isChecked());
        const QAbstractButton *eraser = button(QStringLiteral("EraseCube"));
        state.push_back(eraser->isChecked());
        state.push_back(eraser->font().bold());
        state.push_back(static_cast<int>(eraser->palette().color(QPalette::ButtonText).rgb()));
        return state;
    }

    TCubiscope window;
    DrawingArea *area = nullptr;
    int beeps = 0;
};

} // namespace

// A press of any pointer button stamps, erases or beeps; it never touches a button or the tool
// state.
TEST(DrawingArea, PressesStampEraseOrBeep)
{
    enum Outcome { Stamp, Erase, Beep };
    struct Case {
        const char *name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool doubleClick;
        QPoint at;
        Outcome outcome;
        int beeps;
    };
    const Case cases[] = {
        {"left on a lattice cell", Qt::LeftButton, {}, false, {75, 40}, Stamp, 0},
        {"right on a lattice cell", Qt::RightButton, {}, false, {75, 40}, Stamp, 0},
        {"middle on a lattice cell", Qt::MiddleButton, {}, false, {75, 40}, Stamp, 0},
        {"with Shift and Ctrl",
         Qt::LeftButton,
         Qt::ShiftModifier | Qt::ControlModifier,
         false,
         {75, 40},
         Stamp,
         0},
        {"double click on a lattice cell", Qt::LeftButton, {}, true, {75, 40}, Stamp, 0},
        {"left off the lattice", Qt::LeftButton, {}, false, {75, 20}, Beep, 1},
        {"right off the lattice", Qt::RightButton, {}, false, {75, 20}, Beep, 1},
        {"double click off the lattice", Qt::LeftButton, {}, true, {30, 0}, Beep, 2},
        {"eraser on the cube", Qt::LeftButton, {}, false, {75, 40}, Erase, 0},
        {"eraser with the right button", Qt::RightButton, {}, false, {75, 40}, Erase, 0},
        {"eraser off the lattice, over the background",
         Qt::LeftButton,
         {},
         false,
         {300, 200},
         Erase,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrawingWindow w;
        QTest::mouseClick(w.button(QStringLiteral("SpeedButton23")), Qt::LeftButton);
        Raster expected = blankPicture(986, 500);
        if (c.outcome == Erase) {
            // A cube to erase, and the eraser on.
            w.window.Image1MouseDown({75, 40});
            QTest::mouseClick(w.button(QStringLiteral("EraseCube")), Qt::LeftButton);
            expected = w.window.drawBuffer();
            eraseCube(expected, cellAt(c.at.x(), c.at.y()));
        } else if (c.outcome == Stamp) {
            stampShape(expected, w.window.sprites()[22], cellAt(c.at.x(), c.at.y()));
        }
        const std::vector<int> before = w.controlState();

        QTest::mouseClick(w.area, c.button, c.modifiers, c.at);
        if (c.doubleClick) { // the second press arrives as a double-click event
            QTest::mouseDClick(w.area, c.button, c.modifiers, c.at);
            QTest::mouseRelease(w.area, c.button, c.modifiers, c.at);
        }
        EXPECT_EQ(pictureDifference(w.window.drawBuffer(), expected), "");
        EXPECT_EQ(w.beeps, c.beeps);
        EXPECT_EQ(w.controlState(), before);
    }
}

namespace {

// Waits until the area shows the picture, as a repaint already requested will.
bool showsPicture(const QWidget &area, const Raster &picture)
{
    return QTest::qWaitFor([&] { return shownPixels(area) == picture; }, 2000);
}

// The repaint tick's timer. Stopped, it leaves a change nothing but its own repaint to show it.
QTimer &tickTimer(const TCubiscope &window)
{
    auto *timer = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    EXPECT_TRUE(timer);
    return *timer;
}

} // namespace

// Until the first tick the area shows the window's plain silver, whatever was drawn; the first
// tick paints the blank picture over it and shows it.
TEST(DrawingArea, ACubeStampedBeforeTheFirstTickIsGoneAfterIt)
{
    TCubiscope window;
    window.setBeep([] {});
    tickTimer(window).stop();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *area = window.findChild<DrawingArea *>(QStringLiteral("Image1"));
    ASSERT_TRUE(area);
    const Raster silver(986, 500, colours::Silver);

    window.Image1MouseDown({75, 40});
    QTest::mouseClick(area, Qt::LeftButton, {}, {135, 40});
    ASSERT_FALSE(window.gridDrawn());
    area->repaint(); // as when the window is uncovered
    EXPECT_EQ(pictureDifference(shownPixels(*area), silver), "");

    tickTimer(window).start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.gridDrawn(); }, 2000));
    EXPECT_EQ(pictureDifference(window.drawBuffer(), blankPicture(986, 500)), "");
    EXPECT_TRUE(showsPicture(*area, blankPicture(986, 500)));
}

// Stamping, erasing and Clear Image each reach the screen by their own repaint, with no tick
// to come; an uncovered window shows the picture at once. Every pixel shown is opaque.
TEST(DrawingArea, EveryChangeIsOnScreenWithoutATick)
{
    struct Case {
        const char *name;
        std::function<void(DrawingWindow &)> before;
        std::function<void(DrawingWindow &)> change;
    };
    const auto stamp = [](DrawingWindow &w) { w.window.Image1MouseDown({75, 40}); };
    const auto pressCube = [](DrawingWindow &w) {
        QTest::mouseClick(w.area, Qt::LeftButton, {}, {75, 40});
    };
    const Case cases[] = {
        {"stamp", [](DrawingWindow &) {}, pressCube},
        {"erase",
         [&](DrawingWindow &w) {
             stamp(w);
             QTest::mouseClick(w.button(QStringLiteral("EraseCube")), Qt::LeftButton);
         },
         pressCube},
        {"Clear Image", stamp,
         [](DrawingWindow &w) {
             QTest::mouseClick(w.button(QStringLiteral("ClearImage")), Qt::LeftButton);
         }},
        {"uncovered window", stamp,
         [](DrawingWindow &w) {
             w.window.hide();
             w.window.show();
             EXPECT_TRUE(QTest::qWaitForWindowExposed(&w.window));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrawingWindow w;
        tickTimer(w.window).stop();
        c.before(w);
        ASSERT_TRUE(showsPicture(*w.area, w.window.drawBuffer()));
        const Raster before = w.window.drawBuffer();

        c.change(w);
        EXPECT_TRUE(showsPicture(*w.area, w.window.drawBuffer()));
        EXPECT_EQ(pictureDifference(shownPixels(*w.area), w.window.drawBuffer()), "");

        // Drawn over a transparent image, as a compositor takes a window: every pixel opaque.
        QImage shown(w.area->size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        w.area->render(&shown);
        int seeThrough = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                seeThrough += qAlpha(shown.pixel(x, y)) != 255;
        EXPECT_EQ(seeThrough, 0);
        EXPECT_EQ(pictureDifference(toRaster(shown), w.window.drawBuffer()), "");
        if (std::string_view(c.name) != "uncovered window") {
            EXPECT_NE(w.window.drawBuffer(), before);
        }
    }
}

namespace {

// Delivers a pointer move to the area as the window system does. QTest::mouseMove would drop a
// move to the place where an earlier test left the pointer.
void movePointer(QWidget *area, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), area->mapToGlobal(QPointF(at)), Qt::NoButton,
                     held, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
}

} // namespace

// The cube cursor over lattice cells and the no-drop cursor elsewhere, whatever the tool state,
// and for positions left of or above the area during a drag, by truncating division.
TEST(DrawingArea, CursorFollowsTheLattice)
{
    DrawingWindow w;
    struct Case {
        QPoint at;
        bool cube;
    };
    const Case moves[] = {
        {{75, 40}, true},   {{75, 20}, false}, {{0, 0}, true},      {{30, 0}, false},
        {{59, 33}, true},   {{60, 33}, false}, {{985, 499}, false}, {{955, 499}, true},
        {{-29, -16}, true}, {{-1, 20}, false}, {{-30, 0}, false},   {{-31, -17}, true},
    };
    for (bool eraser : {false, true}) {
        if (eraser)
            QTest::mouseClick(w.button(QStringLiteral("EraseCube")), Qt::LeftButton);
        for (const Case &c : moves) {
            SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " eraser " << eraser);
            if (c.at.x() >= 0 && c.at.y() >= 0) {
                movePointer(w.area, c.at);
            } else {
                // Outside the area, moves arrive only while a press made in it is held.
                QTest::mousePress(w.area, Qt::LeftButton, {}, {75, 20});
                movePointer(w.area, c.at, Qt::LeftButton);
                QTest::mouseRelease(w.area, Qt::LeftButton, {}, c.at);
            }
            EXPECT_EQ(w.area->cursor().shape(), c.cube ? Qt::BitmapCursor : Qt::ForbiddenCursor);
        }
    }
}

TEST(DrawingArea, CubeCursorIsTheBlackOutlineWithItsHotSpotTopLeft)
{
    DrawingWindow w;
    movePointer(w.area, {75, 40});
    const QCursor cursor = w.area->cursor();
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    const QImage shape = cursor.bitmap().toImage();
    const QImage mask = cursor.mask().toImage();
    ASSERT_EQ(shape.size(), QSize(32, 32));
    ASSERT_EQ(mask.size(), QSize(32, 32));
    // In a two-colour cursor, bitmap 1 and mask 1 is black; mask 0 is transparent.
    const MaskedImage picture = cubeCursorImage();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool black = picture.isOpaque(x, y);
            ASSERT_EQ(mask.pixelIndex(x, y) == 1, black) << x << "," << y;
            ASSERT_EQ(shape.pixelIndex(x, y) == 1, black) << x << "," << y;
        }
    }
}

// Where the window manager has made the drawing area larger or smaller than a picture that is
// kept, the area shows as much of the picture as fits and silver beyond it, and a press beyond
// the picture reaches nothing.
TEST(DrawingArea, ShowsAsMuchOfAKeptPictureAsFitsAndIgnoresPressesBeyondIt)
{
    Raster picture = blankPicture(90, 51);
    stampShape(picture, BuildShapeSprites()[0], {1, 1});
    struct Case {
        QSize area;
        QPoint press;
        bool reachesPicture;
    };
    const Case cases[] = {
        {{120, 80}, {45, 25}, true},  // larger: the picture and a silver margin
        {{120, 80}, {95, 20}, false}, // beyond the picture's right edge
        {{120, 80}, {20, 60}, false}, // below it
        {{60, 40}, {45, 25}, true},   // smaller: the picture's top-left part
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.width() << " x " << c.area.height() << " at "
                                        << c.press.x() << "," << c.press.y());
        QWidget window;
        DrawingArea area(picture, &window);
        area.setGeometry(QRect(QPoint(0, 0), c.area));
        area.showPicture();
        window.resize(c.area);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Raster expected(c.area.width(), c.area.height(), colours::Silver);
        for (int y = 0; y < std::min(c.area.height(), picture.height()); ++y)
            for (int x = 0; x < std::min(c.area.width(), picture.width()); ++x)
                expected.setPixel(x, y, picture.pixel(x, y));
        EXPECT_EQ(pictureDifference(toRaster(area.grab().toImage()), expected), "");

        int presses = 0;
        QObject::connect(&area, &DrawingArea::pressed, [&](QPoint) { ++presses; });
        QTest::mouseClick(&area, Qt::LeftButton, {}, c.press);
        EXPECT_EQ(presses, c.reachesPicture ? 1 : 0);
        // The main window shows the no-drop cursor there.
        EXPECT_EQ(area.inMargin(c.press), !c.reachesPicture);
    }
}
