#pragma once

#include "Geometry.h"

namespace cubiscope {

// Where the main window's parts stand, all worked out from the screen's size, which the window
// takes as its own outer size. Positions are within the window's client area.
struct MainLayout {
    Rect window;           // the whole screen
    Rect imageBorderBevel; // the frame round the drawing area
    Rect image;            // the drawing area; the picture is exactly this size
    Rect buttonPanel;      // the shape palette
    Rect erasePanel;       // Clear Image and Erase Cube
    Rect controlPanel;     // Save Image, Help & About and Exit
};

// Screens too small for a drawing area (under 39 × 269) still get a 1 × 1 one.
MainLayout mainLayout(int screenWidth, int screenHeight);

} // namespace cubiscope
