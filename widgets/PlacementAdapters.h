#pragma once

#include "core/PlacementPolicy.h"

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace cubiscope {

// Where the main window's placement meets a platform: an adapter gathers what the desktop and the
// window server report and applies what the placement policy asks, and decides nothing itself.
class PlacementAdapter {
public:
    virtual ~PlacementAdapter() = default;
    virtual Observation observe() = 0;
    virtual void apply(const PlacementActions &actions) = 0;
};

// The X server's adapter (xcb) for `window`, where the program runs on X11; none elsewhere. It
// listens to the server's events and calls `changed` after any that may change what it observes:
// a window manager coming or going, the work area, a dock, the window's frame or place.
std::unique_ptr<PlacementAdapter> x11PlacementAdapter(QWidget &window,
                                                      std::function<void()> changed);

// The toolkit's adapter, on Wayland and on every other platform: what Qt reports of the screens
// and the window. The toolkit's events and signals tell of changes.
std::unique_ptr<PlacementAdapter> toolkitPlacementAdapter(QWidget &window);

// What the desktop reports about `screen`: from the X server where the program runs on X11 (none
// elsewhere), or from the toolkit; a screen of 1024 × 768 where there is no screen at all.
std::optional<DesktopReport> x11DesktopReport(const QScreen *screen);
DesktopReport toolkitDesktopReport(const QScreen *screen);

// Whether the program runs on the X server (the toolkit's xcb platform).
bool runsOnX11();

// The frame round `window`, one of the program's, in device pixels, by the same rule as the main
// window's (see observedFrame): from the X server where the program runs on X11 (none elsewhere),
// or as the toolkit tells it; none before it is known.
std::optional<Margins> x11Frame(const QWidget &window);
std::optional<Margins> toolkitFrame(const QWidget &window);

// Where the main window's placement and the other windows get what they need of the desktop,
// chosen once for the program's life, on the first call (once the application is there): the X
// server's report and adapter where the program runs on X11, the toolkit's everywhere else.
struct DesktopPlatform {
    std::function<DesktopReport(const QScreen *screen)> report;
    std::function<std::unique_ptr<PlacementAdapter>(QWidget &window, std::function<void()> changed)>
        adapter;
    std::function<std::optional<Margins>(const QWidget &window)> frame;
};
const DesktopPlatform &desktopPlatform();

} // namespace cubiscope
