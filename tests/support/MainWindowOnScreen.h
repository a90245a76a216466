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
    // The middle of a palette button.
    Point paletteButton(int shape) const;

    // Every panel and every push button, on the screen.
    std::vector<Rect> controls() const;

    Rect client;
    MainLayout layout;
};

// Waits until the main window has settled where the window manager put it, at a size that no
// longer changes, and shows the blank picture in its drawing area; nothing when the time is up
// first. With `screen`, the whole screen as it was then.
std::optional<MainWindowOnScreen>
settledMainWindow(XSession &session, Raster *screen = nullptr,
                  std::chrono::seconds timeout = std::chrono::seconds(30));

} // namespace cubiscope::test
