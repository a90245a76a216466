#include "support/PictureText.h"
#include "support/ShownPixels.h"
#include "widgets/controls/BevelPanel.h"
#include "widgets/controls/SpeedButton.h"
#include "widgets/triangles.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cubiscope;

namespace {

enum class Look { Up, Pressed, Down };

QImage grabIn(SpeedButton &button, Look look)
{
    button.setChecked(look == Look::Down);
    button.setDown(look == Look::Pressed);
    return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb role(const QWidget &widget, QPalette::ColorRole r)
{
    return widget.palette().color(r).rgb();
}

} // namespace

// Raised when up; sunken when pressed; sunken on a fine checker of face and highlight when down.
TEST(SpeedButton, LooksUpPressedAndDown)
{
    TCubiscope window;
    auto *eraser = window.findChild<SpeedButton *>(QStringLiteral("EraseCube"));
    ASSERT_TRUE(eraser);
    const QRgb face = role(*eraser, QPalette::Button);
    const QRgb light = role(*eraser, QPalette::Light);
    const int bottom = eraser->height() - 1;

    for (Look look : {Look::Up, Look::Pressed, Look::Down}) {
        SCOPED_TRACE(static_cast<int>(look));
        const QImage image = grabIn(*eraser, look);
        // The outer edges: light above and shadow below when raised, the other way when sunken.
        const QRgb top = image.pixel(20, 0);
        const QRgb under = image.pixel(20, bottom);
        if (look == Look::Up) {
            EXPECT_EQ(top, light);
            EXPECT_EQ(under, role(*eraser, QPalette::Shadow));
        } else {
            EXPECT_EQ(top, role(*eraser, QPalette::Dark));
            EXPECT_EQ(under, light);
        }
        // A row of the face above the caption: plain, or a checker where each pixel differs
        // from its neighbours beside it and matches those diagonal to it.
        for (int x = 3; x < 60; ++x) {
            const QRgb pixel = image.pixel(x, 3);
            if (look == Look::Down) {
                ASSERT_TRUE(pixel == face || pixel == light) << x;
                ASSERT_NE(pixel, image.pixel(x + 1, 3)) << x;
                ASSERT_EQ(pixel, image.pixel(x + 1, 4)) << x;
            } else {
                ASSERT_EQ(pixel, face) << x;
            }
        }
    }
}

// In the pressed and the down look the caption or the picture moves one pixel right and down.
TEST(SpeedButton, ContentMovesOnePixelWhenPressedOrDown)
{
    TCubiscope window;
    auto *shape = window.findChild<SpeedButton *>(QStringLiteral("SpeedButton2"));
    auto *eraser = window.findChild<SpeedButton *>(QStringLiteral("EraseCube"));
    ASSERT_TRUE(shape && eraser);
    const MaskedImage &sprite = window.sprites()[1];

    for (Look look : {Look::Up, Look::Pressed, Look::Down}) {
        SCOPED_TRACE(static_cast<int>(look));
        const int shift = look == Look::Up ? 0 : 1;
        // The cube, pixel for pixel, where the picture is opaque; the button shows elsewhere.
        const QImage image = grabIn(*shape, look);
        for (int y = 0; y + shift < 42; ++y) {
            for (int x = 0; x + shift < 40; ++x) {
                if (sprite.isOpaque(x, y)) {
                    ASSERT_EQ(image.pixel(x + shift, y + shift), sprite.colour(x, y))
                        << x << "," << y;
                }
            }
        }
        EXPECT_EQ(image.pixel(3 + shift, 3 + shift), role(*shape, QPalette::Button))
            << "the face shows round the cube";

        // The caption's dark pixels, compared with the raised look's; the face round them,
        // plain or checkered, is light.
        const QImage up = grabIn(*eraser, Look::Up);
        const QImage now = grabIn(*eraser, look);
        // Smoothed edges of the letters blend with the face, so only clearly dark pixels count
        // and they must stay at least fairly dark where they moved to.
        auto grey = [](const QImage &image, int x, int y) { return qGray(image.pixel(x, y)); };
        int inked = 0;
        for (int y = 3; y < eraser->height() - 4; ++y) {
            for (int x = 3; x < eraser->width() - 4; ++x) {
                if (grey(up, x, y) < 96) {
                    ++inked;
                    ASSERT_LT(grey(now, x + shift, y + shift), 160) << x << "," << y;
                }
                if (grey(now, x + shift, y + shift) < 96) {
                    ASSERT_LT(grey(up, x, y), 160) << x << "," << y;
                }
            }
        }
        EXPECT_GT(inked, 20) << "the caption is drawn";
    }
}

// The classic edges, pixel for pixel: two rings of one pixel round the face, the bottom and right
// edges taking the corners, on a button in each look and on a panel.
TEST(ClassicEdges, TwoRingsRoundTheFace)
{
    struct Case {
        const char *what;
        Look look;
        bool panel;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"up", Look::Up, false, {"WWWWWWd", "Wmmmmgd", "Wm...gd", "Wm...gd", "Wgggggd", "ddddddd"}},
        {"pressed",
         Look::Pressed,
         false,
         {"ggggggW", "gdddd.W", "gd....W", "gd....W", "g.....W", "WWWWWWW"}},
        {"down: a checker of face and light",
         Look::Down,
         false,
         {"ggggggW", "gdddd.W", "gd.W..W", "gdW.W.W", "g.....W", "WWWWWWW"}},
        {"panel: lowered round raised",
         Look::Up,
         true,
         {"ggggggW", "gWWWWgW", "gW...gW", "gW...gW", "ggggggW", "WWWWWWW"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QImage image;
        if (c.panel) {
            BevelPanel panel;
            panel.resize(7, 6);
            image = panel.grab().toImage();
        } else {
            SpeedButton button;
            button.resize(7, 6);
            image = grabIn(button, c.look);
        }
        EXPECT_EQ(test::pictureDifference(test::toRaster(image), test::pictureFromText(c.expected)),
                  "");
    }
}
