#include "PlacementAdapters.h"

namespace cubiscope {

const DesktopPlatform &desktopPlatform()
{
    static const DesktopPlatform chosen = [] {
        if (runsOnX11())
            return DesktopPlatform{[](const QScreen *screen) {
                                       return x11DesktopReport(screen).value_or(
                                           toolkitDesktopReport(screen));
                                   },
                                   x11PlacementAdapter};
        // The toolkit's events and signals tell of changes.
        return DesktopPlatform{toolkitDesktopReport, [](QWidget &window, std::function<void()>) {
                                   return toolkitPlacementAdapter(window);
                               }};
    }();
    return chosen;
}

} // namespace cubiscope
