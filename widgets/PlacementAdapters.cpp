/*
 * Picks the X11 or toolkit functions on the first call and keeps that choice in a function-local
 * static.
 */
#include "PlacementAdapters.h"

namespace cubiscope {

const DesktopPlatform &desktopPlatform()
{
    static const DesktopPlatform chosen = [] {
        if (runsOnX11()) {
            const auto report = [](const QScreen *screen) {
                // The argument of value_or() is evaluated first, so the toolkit's report is built
                // even when the X server answers.
                return x11DesktopReport(screen).value_or(toolkitDesktopReport(screen));
            };
            return DesktopPlatform{report, x11PlacementAdapter, x11Frame};
        }
        // The toolkit's events and signals tell of changes.
        const auto adapter = [](QWidget &window, std::function<void()>) {
            return toolkitPlacementAdapter(window);
        };
        return DesktopPlatform{toolkitDesktopReport, adapter, toolkitFrame};
    }();
    return chosen;
}

} // namespace cubiscope
