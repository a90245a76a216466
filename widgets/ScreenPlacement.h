#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace cubiscope {

// What the desktop leaves free for windows on the primary screen, beside its panels and task
// bars: the whole screen where there are none.
QRect availableArea();

// The frame and title bar that the window manager (or, on Wayland, the toolkit itself) draws
// round the window, as far as it has told; none before then.
QMargins frameOf(const QWidget &window);

// Asks the window manager which frame it will draw round the window, before the window is shown,
// where it offers to tell; none otherwise. Makes the window's native window for that.
QMargins frameBeforeShowing(QWidget &window);

// Where the window's client area stands on the screen, as the window server has it now. A window
// manager that puts a window somewhere other than asked need not tell the window; the toolkit's
// own notion of the position may then be stale.
QPoint clientPositionOnScreen(const QWidget &window);

// Whether the compositor alone decides where windows go (Wayland), so that a window cannot place
// itself and is placed by its state (maximised) instead.
bool compositorPlacesWindows();

// Where a window's outer top-left corner goes so that its whole frame is centred on `area`.
QPoint centredOuterPosition(QSize clientSize, QMargins frame, QRect area);

} // namespace cubiscope
