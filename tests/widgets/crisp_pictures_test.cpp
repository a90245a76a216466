#include "core/Colours.h"
#include "core/ShapeSprite.h"
#include "core/TriBarPicture.h"
#include "support/PictureText.h"
#include "support/ShownPixels.h"
#include "widgets/DrawingArea.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/controls/PageControl.h"
#include "widgets/controls/SpeedButton.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/triangles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

// The pictures at the application's scale. Besides the usual run at scale 1, the widget tests
// run these at 1.25, 1.5 and 1.75 (QT_SCALE_FACTOR): there too each picture pixel shows as a
// whole block of device pixels, nothing blended, and a press lands on the picture pixel whose
// block is under the pointer.

using namespace cubiscope;
using test::pictureDifference;

namespace {

// The window's logical pixel n covers its device pixels from edge(n) to edge(n + 1): n times the
// scale, rounded to the nearest device pixel, halves up.
struct Blocks {
    double scale;

    int edge(int n) const { return static_cast<int>(std::floor(n * scale + 0.5)); }
    // The logical pixel that device pixel d (0 or more) belongs to.
    int logicalAt(int d) const
    {
        int n = 0;
        while (edge(n + 1) <= d)
            ++n;
        return n;
    }
};

Blocks blocksOf(const QWidget &widget)
{
    return {widget.window()->devicePixelRatioF()};
}

// The device pixels of the window's client area, painted afresh: the offscreen platform's own
// grab of a window keeps only as many device pixels as the window has logical ones.
QImage shownDevicePixels(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window's device pixels show of a picture drawn with its top-left corner at `at` in
// the window (logical pixels): each picture pixel where its blocks are.
Raster shownPicture(const QImage &window, const Blocks &blocks, QPoint at, QSize size)
{
    const int left = blocks.edge(at.x());
    const int top = blocks.edge(at.y());
    Raster shown(blocks.edge(at.x() + size.width()) - left,
                 blocks.edge(at.y() + size.height()) - top);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = window.pixel(left + x, top + y);
            shown.setPixel(x, y, rgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
    return shown;
}

// A picture as those device pixels should show it.
Raster inBlocks(const Raster &picture, const Blocks &blocks, QPoint at)
{
    const int left = blocks.edge(at.x());
    const int top = blocks.edge(at.y());
    Raster result(blocks.edge(at.x() + picture.width()) - left,
                  blocks.edge(at.y() + picture.height()) - top);
    std::vector<int> columns;
    for (int x = 0; x < result.width(); ++x)
        columns.push_back(blocks.logicalAt(left + x) - at.x());
    for (int y = 0; y < result.height(); ++y) {
        const int row = blocks.logicalAt(top + y) - at.y();
        for (int x = 0; x < result.width(); ++x)
            result.setPixel(x, y, picture.pixel(columns[static_cast<std::size_t>(x)], row));
    }
    return result;
}

std::set<Rgb> coloursOf(const Raster &picture)
{
    std::set<Rgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours;
}

// A press and release of the primary button with the pointer at `inWindow`, as the window
// system delivers it, fraction and all.
void click(QWidget *widget, QPointF inWindow)
{
    const QPointF local = inWindow - QPointF(widget->mapTo(widget->window(), QPoint(0, 0)));
    const QPointF global = widget->window()->mapToGlobal(inWindow);
    QMouseEvent press(QEvent::MouseButtonPress, local, inWindow, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, inWindow, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

struct ShownWindow {
    ShownWindow()
    {
        window.setBeep([] {});
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.gridDrawn(); }, 2000));
        area = window.findChild<DrawingArea *>(QStringLiteral("Image1"));
        EXPECT_TRUE(area);
    }

    TCubiscope window;
    DrawingArea *area = nullptr;
};

} // namespace

// Presses name the picture pixel whose block holds the device pixel under the pointer: the first
// and the last device pixel of a block alike, whether the block is one or two pixels across.
// Cubes stamped there show, with the lattice, as whole blocks of the picture's own colours.
TEST(CrispPictures, DrawingAreaShowsWholeBlocksAndPressesLandOnThePixelUnderThePointer)
{
    ShownWindow w;
    ASSERT_TRUE(w.area);
    const Blocks blocks = blocksOf(*w.area);
    const QPoint at = w.area->mapTo(&w.window, QPoint(0, 0));
    QSignalSpy pressed(w.area, &DrawingArea::pressed);
    const QPoint cells[] = {{29, 16}, {30, 17}, {75, 40}, {121, 66}, {89, 17}};
    for (const QPoint cell : cells) {
        const int left = blocks.edge(at.x() + cell.x());
        const int right = blocks.edge(at.x() + cell.x() + 1) - 1;
        const int top = blocks.edge(at.y() + cell.y());
        const int bottom = blocks.edge(at.y() + cell.y() + 1) - 1;
        for (const QPoint device : {QPoint(left, top), QPoint(right, bottom)}) {
            SCOPED_TRACE(testing::Message()
                         << "cell " << cell.x() << "," << cell.y() << " device pixel " << device.x()
                         << "," << device.y() << " at scale " << blocks.scale);
            pressed.clear();
            // The pointer in the middle of the device pixel.
            click(w.area, (QPointF(device) + QPointF(0.5, 0.5)) / blocks.scale);
            ASSERT_EQ(pressed.size(), 1);
            EXPECT_EQ(pressed.at(0).at(0).toPoint(), cell);
        }
    }

    const Raster &picture = w.window.drawBuffer();
    const QSize size(picture.width(), picture.height());
    Raster shown;
    const bool same = QTest::qWaitFor(
        [&] {
            shown = shownPicture(shownDevicePixels(w.window), blocks, at, size);
            return shown == inBlocks(picture, blocks, at);
        },
        2000);
    EXPECT_TRUE(same) << pictureDifference(shown, inBlocks(picture, blocks, at));
    EXPECT_EQ(coloursOf(shown), coloursOf(picture));
}

// Every device pixel of a palette button is its cube's colour where the cube is, and one of the
// button's own colours elsewhere: nothing in between.
TEST(CrispPictures, PaletteCubesAreWholeBlocksOnTheButtonsFace)
{
    ShownWindow w;
    const Blocks blocks = blocksOf(w.window);
    const std::vector<MaskedImage> &sprites = w.window.sprites();
    const QPalette palette = classicPalette();
    std::set<QRgb> faceColours;
    for (const QPalette::ColorRole role :
         {QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Shadow})
        faceColours.insert(palette.color(role).rgb());
    const QImage shown = shownDevicePixels(w.window);
    for (const int shape : {1, 2, 40, 63}) {
        SCOPED_TRACE(shape);
        const auto *button =
            w.window.findChild<SpeedButton *>(QStringLiteral("SpeedButton%1").arg(shape + 1));
        ASSERT_TRUE(button);
        ASSERT_FALSE(button->isChecked());
        const MaskedImage &sprite = sprites[static_cast<std::size_t>(shape)];
        const QPoint corner = button->mapTo(&w.window, QPoint(0, 0));
        const QPoint spriteAt = corner + QPoint((button->width() - sprite.width()) / 2,
                                                (button->height() - sprite.height()) / 2);
        const int left = blocks.edge(corner.x());
        const int right = blocks.edge(corner.x() + button->width());
        std::vector<int> columns;
        for (int x = left; x < right; ++x)
            columns.push_back(blocks.logicalAt(x) - spriteAt.x());
        int unlike = 0;
        for (int y = blocks.edge(corner.y()); y < blocks.edge(corner.y() + button->height()); ++y)
            for (int x = left; x < right; ++x) {
                const int sx = columns[static_cast<std::size_t>(x - left)];
                const int sy = blocks.logicalAt(y) - spriteAt.y();
                const QRgb pixel = shown.pixel(x, y) | 0xFF000000u;
                const bool onCube = sx >= 0 && sy >= 0 && sx < sprite.width() &&
                                    sy < sprite.height() && sprite.isOpaque(sx, sy);
                if (onCube ? pixel != (sprite.colour(sx, sy) | 0xFF000000u)
                           : !faceColours.contains(pixel))
                    ++unlike;
            }
        EXPECT_EQ(unlike, 0) << "device pixels unlike their cube or the button's face";
    }
}

TEST(CrispPictures, AboutTriBarIsWholeBlocks)
{
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    TAboutForm *form = showAboutForm(sprites);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->findChild<PageControl *>(QStringLiteral("HelpPageControl"))->setCurrentIndex(4);
    const QWidget *splash = form->findChild<QWidget *>(QStringLiteral("Splash"));
    ASSERT_TRUE(splash);
    const Blocks blocks = blocksOf(*splash);
    const Raster picture = splashPicture(sprites);
    ASSERT_EQ(QSize(picture.width(), picture.height()), splash->size());
    const QPoint at = splash->mapTo(form, QPoint(0, 0));
    const Raster expected = inBlocks(picture, blocks, at);
    Raster shown;
    const bool same = QTest::qWaitFor(
        [&] {
            shown = shownPicture(shownDevicePixels(*form), blocks, at, splash->size());
            return shown == expected;
        },
        2000);
    EXPECT_TRUE(same) << pictureDifference(shown, expected);
    destroyAboutForms();
}
