/*
 * Gives other windows the desktop's free area, their frames and a centred place, using whatever
 * desktopPlatform() chose. Areas and frames arrive in device pixels and leave in logical ones.
 * centreOnFreeArea() ties the rest together: it hands the window to the compositor or computes a
 * position itself. The main window must be set and have a native window before the compositor path
 * can succeed.
 */
#include "DesktopService.h"

#include "PlacementAdapters.h"
#include "QtImages.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace cubiscope {
namespace {

QPointer<QWidget> TheMainWindow;

} // namespace

DesktopReport desktopReport(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return desktopPlatform().report(screen);
}

QRect freeArea(const QScreen *screen)
{
    const DesktopReport desktop = desktopReport(screen);
    return toQRect(desktop.units().toLogical(cubiscope::freeArea(desktop)));
}

QMargins frameOf(const QWidget &window)
{
    const std::optional<Margins> frame = desktopPlatform().frame(window);
    if (!frame)
        return {};
    // Whole logical pixels that hold the frame's device pixels.
    const Units units = desktopReport().units();
    return {units.logicalCeil(frame->left), units.logicalCeil(frame->top),
            units.logicalCeil(frame->right), units.logicalCeil(frame->bottom)};
}

bool compositorPlacesWindows()
{
    return desktopReport().compositorPlaces;
}

QPoint centredOuterPosition(QSize clientSize, QMargins frame, QRect area)
{
    // A 400 × 300 client with margins 4, 24, 4, 4 is 408 × 328 outside, so on a 1024 × 768 area at
    // 0, 0 it goes to 308, 220.
    const QSize outer = clientSize.grownBy(frame);
    return {area.x() + (area.width() - outer.width()) / 2,
            area.y() + (area.height() - outer.height()) / 2};
}

void setMainWindow(QWidget *window)
{
    TheMainWindow = window;
}

QWidget *mainWindow()
{
    return TheMainWindow;
}

bool centreOnFreeArea(QWidget &window)
{
    if (compositorPlacesWindows()) {
        const QWidget *main = mainWindow();
        if (!main || !main->windowHandle())
            return false;
        // Called for its side effect: it creates the native window, without which windowHandle()
        // may be null on the next line.
        window.winId();
        window.windowHandle()->setTransientParent(main->windowHandle());
        return true;
    }
    QMargins frame = frameOf(window);
    const bool known = !frame.isNull();
    if (!known && mainWindow())
        frame = frameOf(*mainWindow());
    const QPoint at = centredOuterPosition(window.size(), frame, freeArea());
    if (window.pos() != at)
        window.move(at);
    return known;
}

} // namespace cubiscope
