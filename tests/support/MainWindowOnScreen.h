#pragma once

// Where the real program's main window stands on a screen, and its parts with it, for the tests
// and tools that drive the program under Xvfb.

#include "core/Geometry.h"
#include "core/Layout.h"
#include "core/Raster.h"
#include "support/XSession.h"

#include <optional>
#include <vector>

namespace cubiscope::test {

// The middle of a rectangle, rounded towards its top-left corner.
constexpr Point centreOf(Rect r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

constexpr bool contains(Rect r, Point p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.right() && p.y < r.bottom();
}

// The main window's parts on the screen, from where its client area is and the frame round it,
// by the layout the program makes for that.
struct MainWindowOnScreen {
    explicit MainWindowOnScreen(const WindowPlace &place);

    Rect onScreen(Rect inClient) const { return inClient.translated(client.topLeft()); }
    Rect inPanel(Rect panel, Rect button) const
    {
        return onScreen(button.translated(panel.topLeft()));
    }
    Rect drawingArea() const { return onScreen(layout.image); }
    // A point of the picture, on the screen.
    Point inPicture(Point picture) const
    {
        return {drawingArea().x + picture.x, drawingArea().y + picture.y};
    }

    // The middles of the buttons.
    Point paletteButton(int shape) const;
    Point clearImage() const { return centreOf(inPanel(layout.erasePanel, layout.clearImage)); }
    Point eraseCube() const { return centreOf(inPanel(layout.erasePanel, layout.eraseCube)); }
    Point saveImage() const { return centreOf(inPanel(layout.controlPanel, layout.saveImage)); }
    Point helpAbout() const { return centreOf(inPanel(layout.controlPanel, layout.helpAbout)); }
    Point exit() const { return centreOf(inPanel(layout.controlPanel, layout.exit)); }

    // Every panel and every push button, on the screen.
    std::vector<Rect> controls() const;

    // The parts of the picture that the window does not show, in picture coordinates: on small
    // windows the panels cover part of the drawing area, or all of it, and it may reach beyond
    // the window.
    std::vector<Rect> hiddenParts() const;
    // Whether a click at this point of the picture reaches the drawing area.
    bool reachable(Point picture) const;

    Rect client;
    MainLayout layout;
};

// The main window on a bare screen of the given size: without a window manager it covers the
// screen from (0, 0), so window positions are screen positions.
struct ScreenPlaces : MainWindowOnScreen {
    ScreenPlaces(int screenWidth, int screenHeight)
        : MainWindowOnScreen(WindowPlace{{0, 0, screenWidth, screenHeight}})
    {}
};

// Waits until the main window has settled where the window manager put it, at a size that no
// longer changes, and shows the blank picture in its drawing area; nothing when the time is up
// first. With `screen`, the whole screen as it was then.
std::optional<MainWindowOnScreen>
settledMainWindow(XSession &session, Raster *screen = nullptr,
                  std::chrono::seconds timeout = std::chrono::seconds(30));

} // namespace cubiscope::test
