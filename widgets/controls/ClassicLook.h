#pragma once

#include <QFont>
#include <QRect>

class QApplication;
class QPainter;
class QPalette;
class QWidget;

namespace cubiscope {

// The look the windows are laid out for: silver faces, white highlights, grey and black shadows,
// and an 11-pixel sans-serif font, the same on every desktop so that pixels stay where the
// layout puts them; and the program's icon, the tri-bar, which every window shows.
void applyClassicLook(QApplication &app);
QPalette classicPalette();

// The window font: "MS Sans Serif" at 11 pixels, or the nearest sans-serif where it is missing.
QFont windowFont();

// Gives a top-level window the classic palette on a silver background and the window font.
void setUpClassicWindow(QWidget &window);

// The classic 3-D edges, two rings of one pixel each round a box.
enum class Bevel {
    Raised, // a button that is up: light, then midlight above and left; shadow, then dark below
    Sunken, // a button pressed or down: dark, then shadow above and left; light, then face below
    Panel,  // a panel: a lowered outer ring round a raised inner one, in dark and light
};

// Draws the two rings of `bevel` round the inside of `box` in the palette's colours; what lies
// inside them, the face, is the caller's to paint.
void drawBevel(QPainter &painter, QRect box, const QPalette &palette, Bevel bevel);

} // namespace cubiscope
