/*
 * Works out where the program's window and its parts lie on the screen, by running the core layout
 * functions on the window's outer size and frame. Parts are kept in client coordinates and shifted
 * by the client's corner when asked for, while hiddenParts and reachable work in picture
 * coordinates. settledMainWindow builds on this: it polls the session until the window holds still
 * and its drawing area is blank.
 */
#include "MainWindowOnScreen.h"

#include "core/Lattice.h"
#include "core/PaletteLayout.h"

#include <algorithm>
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
    return centreOf(inPanel(layout.buttonPanel, paletteButtonGeometry(shape)));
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

std::vector<Rect> MainWindowOnScreen::hiddenParts() const
{
    const Rect image = layout.image;
    const Rect window = layout.window;
    // These are in client coordinates, like image. The last two are the strips of the image past
    // the window's right and bottom edges: an image that ends at x = 900 in a window that ends at
    // 640 gives a strip 260 wide.
    const Rect hiding[] = {
        layout.buttonPanel,
        layout.erasePanel,
        layout.controlPanel,
        {window.right(), image.y, image.right() - window.right(), image.height},
        {image.x, window.bottom(), image.width, image.bottom() - window.bottom()},
    };
    std::vector<Rect> parts;
    for (const Rect r : hiding)
        if (const Rect part = r.intersected(image); !part.isEmpty())
            parts.push_back(part.translated(-image.x, -image.y));
    return parts;
}

bool MainWindowOnScreen::reachable(Point picture) const
{
    const std::vector<Rect> hidden = hiddenParts();
    // Hidden parts are cut to the picture, so a point outside it is in none of them and the bounds
    // need a test of their own.
    return contains({0, 0, layout.image.width, layout.image.height}, picture) &&
           std::none_of(hidden.begin(), hidden.end(),
                        [&](Rect part) { return contains(part, picture); });
}

std::optional<MainWindowOnScreen> settledMainWindow(XSession &session, Raster *screen,
                                                    std::chrono::seconds timeout)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<WindowPlace> before;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<WindowPlace> place = session.windowPlace("^Cubiscope$");
        // Two looks in a row, at least 100 ms apart, must find the same window with the same outer
        // rectangle before a screenshot is taken.
        if (place && before && place->client == before->client &&
            place->outer() == before->outer()) {
            const MainWindowOnScreen window(*place);
            const Rect area = window.drawingArea();
            // The assignment inside crop gives the caller the whole screen from the very shot that
            // is tested; each further try overwrites it.
            const Raster shown =
                screen ? crop(*screen = session.screenshot(), area) : session.screenshot(area);
            if (shown == blankPicture(area.width, area.height)) {
                // Still there once the picture has been read.
                const std::optional<WindowPlace> after = session.windowPlace("^Cubiscope$");
                if (after && after->client == place->client)
                    return window;
            }
        }
        // A look that found no window is stored too, so one that vanishes in between has to be
        // seen twice again.
        before = place;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

} // namespace cubiscope::test
