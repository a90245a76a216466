#pragma once

#include "Geometry.h"

namespace cubiscope {

// Every push button of the side panels, and the eraser's toggle button, is this size.
inline constexpr int CaptionButtonWidth = 97;
inline constexpr int CaptionButtonHeight = 25;

// Where the main window's parts stand, all worked out from the window's outer size. Panels and
// the drawing area are placed within the window's client area; buttons within their panels.
struct MainLayout {
    Rect window;           // the window's outer size, at (0, 0)
    Rect imageBorderBevel; // the frame round the drawing area
    Rect image;            // the drawing area; the picture is exactly this size
    Rect buttonPanel;      // the shape palette
    Rect erasePanel;       // Clear Image and Erase Cube
    Rect controlPanel;     // Save Image, Help & About and Exit

    // Within erasePanel.
    Rect clearImage;
    Rect eraseCube;
    // Within controlPanel.
    Rect saveImage;
    Rect helpAbout;
    Rect exit;
};

// Windows too small for a drawing area (under 39 × 269) still get a 1 × 1 one.
MainLayout mainLayout(int windowWidth, int windowHeight);

// The frame the layout was drawn for: 3 pixels on each side and a 19-pixel title bar, 6 × 25 in
// all. It leaves 8 pixels between the panels and the client area's bottom and right edges.
inline constexpr int DesignFrameWidth = 6;
inline constexpr int DesignFrameHeight = 25;

// The size that the layout formulas take, and where the window they lay out begins within the
// client area: further in where the window's left or top part lies off what the desktop leaves
// free, so that every control stands on the part that shows.
struct LayoutSize {
    int width = 0;
    int height = 0;
    Point origin{};
    friend constexpr bool operator==(LayoutSize, LayoutSize) = default;
};

// The layout for a size, its panels, frame and drawing area moved to the size's origin. Where
// the window is too low or too narrow for the formulas' places (a tiling window manager may give
// it any size), each panel is moved in from the top or left edge it would cross rather than lie
// beyond it: Save Image, Help & About and Exit, whose panel lies above the others, then stay in
// any window of at least 113 × 105.
MainLayout mainLayout(LayoutSize size);

// The size that the layout formulas take for a window whose outer size is `outerWidth` ×
// `outerHeight`, of which the window manager's frame and title bar take `frameWidth` ×
// `frameHeight`: the outer size itself, so that without a frame every place is as the formulas
// give it for the screen. A frame thicker than the design frame would push the bottom panels or
// the right-hand ones out of the client area; there the client size plus the design frame keeps
// them inside it, with their margins.
LayoutSize layoutSize(int outerWidth, int outerHeight, int frameWidth, int frameHeight);

// Where the main window goes within the area that the desktop leaves free, given where the window
// manager has put the window's outer top-left corner. Near the area's top-left corner (a window
// manager may keep a strip there for a panel of its own, hide a border there, or let a border of
// the frame stand just beyond the area) the window takes the area from that corner on, so that it
// still ends at the area's bottom right; anywhere else it takes the whole area and is to be moved
// to its corner.
inline constexpr int PlacementTolerance = 64;
inline constexpr int BorderTolerance = 4;
Rect windowArea(Rect available, Point outerTopLeft);

} // namespace cubiscope
