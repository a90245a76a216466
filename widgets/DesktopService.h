#pragma once

#include "core/WindowPlacement.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace cubiscope {

// What windows other than the main window need of the desktop: the free area, their frame, and
// being centred on the free area. The main window's placement names the main window here.

// What the desktop reports about `screen` (the primary screen when none is given), in device
// pixels, from the X server or the toolkit; a 1024 × 768 screen where there is no screen at all.
DesktopReport desktopReport(const QScreen *screen = nullptr);

// What the desktop leaves free for windows on `screen` (the primary screen when none is given),
// in logical pixels: beside its panels, docks and task bars, the whole screen where there are
// none.
QRect freeArea(const QScreen *screen = nullptr);

// The frame and title bar that the window manager (or, on Wayland, the toolkit itself) draws
// round the window, by the same rule as the main window's, as far as it has told; none before
// then.
QMargins frameOf(const QWidget &window);

// Whether the compositor alone decides where windows go (Wayland), so that a window cannot place
// itself and is placed by its state (maximised) instead.
bool compositorPlacesWindows();

// Where a window's outer top-left corner goes so that its whole frame is centred on `area`.
QPoint centredOuterPosition(QSize clientSize, QMargins frame, QRect area);

// The main window, which other windows open over; none until it is made, and once it is gone.
void setMainWindow(QWidget *window);
QWidget *mainWindow();

// Centres `window`, frame and title bar included, on the free area of the primary monitor; until
// the window manager has framed it, with the main window's frame as the best guess. Where the
// compositor places windows, `window` is made transient for the main window instead (it stays a
// window of its own, owned by whoever made it), so that the compositor centres it over the main
// window, which covers the free area. True once that is final: the window's own frame was known,
// or the compositor has it.
bool centreOnFreeArea(QWidget &window);

} // namespace cubiscope
