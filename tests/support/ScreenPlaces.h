#pragma once

// Where the main window's controls stand on a screen of a given size, for end-to-end tests. With
// no window manager the window covers the screen from (0, 0), so window positions are screen
// positions.

#include "core/Geometry.h"
#include "core/Layout.h"
#include "core/PaletteLayout.h"

#include <algorithm>
#include <vector>

namespace cubiscope::test {

inline Point centreOf(Rect r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

inline bool contains(Rect r, Point p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.right() && p.y < r.bottom();
}

struct ScreenPlaces {
    explicit ScreenPlaces(int screenWidth, int screenHeight)
        : layout(mainLayout(screenWidth, screenHeight))
    {}

    MainLayout layout;

    Rect drawingArea() const { return layout.image; }

    // A point of the picture, on the screen.
    Point onScreen(Point picture) const
    {
        return {layout.image.x + picture.x, layout.image.y + picture.y};
    }

    Point paletteButton(int shape) const
    {
        const Rect r = paletteButtonGeometry(shape);
        return centreOf(
            {layout.buttonPanel.x + r.x, layout.buttonPanel.y + r.y, r.width, r.height});
    }
    Point clearImage() const { return button(layout.erasePanel, layout.clearImage); }
    Point eraseCube() const { return button(layout.erasePanel, layout.eraseCube); }
    Point saveImage() const { return button(layout.controlPanel, layout.saveImage); }
    Point helpAbout() const { return button(layout.controlPanel, layout.helpAbout); }
    Point exit() const { return button(layout.controlPanel, layout.exit); }

    // The parts of the picture that the screen does not show, in picture coordinates: on small
    // screens the panels cover part of the drawing area, or all of it, and it may reach beyond
    // the window, which starts at the screen's top-left corner.
    std::vector<Rect> hiddenParts() const
    {
        const Rect image = layout.image;
        const Rect window = layout.window;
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

    // Whether a click at this point of the picture reaches the drawing area.
    bool reachable(Point picture) const
    {
        const std::vector<Rect> hidden = hiddenParts();
        return contains({0, 0, layout.image.width, layout.image.height}, picture) &&
               std::none_of(hidden.begin(), hidden.end(),
                            [&](Rect part) { return contains(part, picture); });
    }

private:
    static Point button(Rect panel, Rect button)
    {
        return centreOf(button.translated(panel.topLeft()));
    }
};

} // namespace cubiscope::test
