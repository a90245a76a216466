#include "MainWindowOnScreen.h"

#include "core/Lattice.h"
#include "core/PaletteLayout.h"

#include <thread>

namespace cubiscope::test {

MainWindowOnScreen::MainWindowOnScreen(const WindowPlace &place)
    : client(place.client), layout([&] {
          const Rect outer = place.outer();
          const LayoutSize size =
              layoutSize(outer.width, outer.height, place.frameLeft + place.frameRight,
                         place.frameTop + place.frameBottom);
          return mainLayout(size.width, size.height);
      }())
{}

Point MainWindowOnScreen::paletteButton(int shape) const
{
    const Rect r = inPanel(layout.buttonPanel, paletteButtonGeometry(shape));
    return {r.x + r.width / 2, r.y + r.height / 2};
}

std::vector<Rect> MainWindowOnScreen::controls() const
{
    return {onScreen(layout.buttonPanel),
            onScreen(layout.erasePanel),
            onScreen(layout.controlPanel),
            inPanel(layout.erasePanel, layout.clearImage),
            inPanel(layout.erasePanel, layout.eraseCube),
            inPanel(layout.controlPanel, layout.saveImage),
            inPanel(layout.controlPanel, layout.helpAbout),
            inPanel(layout.controlPanel, layout.exit)};
}

std::optional<MainWindowOnScreen> settledMainWindow(XSession &session, Raster *screen,
                                                    std::chrono::seconds timeout)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<WindowPlace> before;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<WindowPlace> place = session.windowPlace("^Cubiscope$");
        if (place && before && place->client == before->client &&
            place->outer() == before->outer()) {
            const MainWindowOnScreen window(*place);
            const Rect area = window.drawingArea();
            const Raster shown =
                screen ? crop(*screen = session.screenshot(), area) : session.screenshot(area);
            if (shown == blankPicture(area.width, area.height)) {
                // Still there once the picture has been read.
                const std::optional<WindowPlace> after = session.windowPlace("^Cubiscope$");
                if (after && after->client == place->client)
                    return window;
            }
        }
        before = place;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

} // namespace cubiscope::test
