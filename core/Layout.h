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

} // namespace cubiscope
