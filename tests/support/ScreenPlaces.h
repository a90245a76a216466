#pragma once

// Where the main window's controls stand on a screen of a given size, for end-to-end tests. With
// no window manager the window covers the screen from (0, 0), so window positions are screen
// positions.

#include "core/Layout.h"
#include "core/PaletteLayout.h"
#include "core/Geometry.h"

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
    Point clearImage() const { return button(layout.erasePanel, 8); }
    Point eraseCube() const { return button(layout.erasePanel, 40); }
    Point saveImage() const { return button(layout.controlPanel, 8); }
    Point exit() const { return button(layout.controlPanel, 72); }

    // Whether a click at this point of the picture reaches the drawing area: on small screens
    // the panels cover part of it, or all of it.
    bool reachable(Point picture) const
    {
        const Point p = onScreen(picture);
        return contains(layout.window, p) && contains(layout.image, p) &&
               !contains(layout.buttonPanel, p) && !contains(layout.erasePanel, p) &&
               !contains(layout.controlPanel, p);
    }

private:
    // The 97 × 25 buttons stand at (8, top) in their panels.
    static Point button(Rect panel, int top)
    {
        return centreOf({panel.x + 8, panel.y + top, 97, 25});
    }
};

} // namespace cubiscope::test
