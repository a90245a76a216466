#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QApplication;
class QPainter;
class QPalette;
class QWidget;

namespace cubiscope {

// The look the windows are laid out for: silver faces, white highlights, grey and black shadows,
// and an 11-pixel sans-serif font, the same on every desktop so that pixels stay where the
// layout puts them.
void applyClassicLook(QApplication &app);
QPalette classicPalette();

// The window font: "MS Sans Serif" at 11 pixels, or the nearest sans-serif where it is missing.
QFont windowFont();

// Gives a top-level window the program's icon, the classic palette on a silver background, and
// the window font.
void setUpClassicWindow(QWidget &window);

// One pixel wide ring round `box`: `topLeft` on its top and left edges, `bottomRight` on the
// others, as classic 3-D edges are drawn.
void drawBevelRing(QPainter &painter, QRect box, const QColor &topLeft, const QColor &bottomRight);

} // namespace cubiscope
