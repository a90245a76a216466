/*
 * Computes window geometry with plain arithmetic and no state. layoutSize turns an outer size and
 * frame into the size the formulas take, and mainLayout places the parts from it. windowArea
 * separately decides which part of the desktop the window takes.
 */
#include "Layout.h"

#include <algorithm>

namespace cubiscope {
namespace {

constexpr Rect captionButton(int top)
{
    return {8, top, CaptionButtonWidth, CaptionButtonHeight};
}

} // namespace

MainLayout mainLayout(int windowWidth, int windowHeight)
{
    const int w = windowWidth;
    const int h = windowHeight;
    // A 1024 × 768 window gives a drawing area of 986 × 500.
    const int imageWidth = std::max(w - 38, 1);
    const int imageHeight = std::max(h - 268, 1);

    MainLayout layout;
    layout.window = {0, 0, w, h};
    layout.image = {16, 16, imageWidth, imageHeight};
    layout.imageBorderBevel = {8, 8, imageWidth + 16, imageHeight + 16};
    layout.buttonPanel = {8, h - 234, 777, 201};
    layout.erasePanel = {w - 128, h - 234, 113, 73};
    layout.controlPanel = {w - 128, h - 138, 113, 105};
    layout.clearImage = captionButton(8);
    layout.eraseCube = captionButton(40);
    layout.saveImage = captionButton(8);
    layout.helpAbout = captionButton(40);
    layout.exit = captionButton(72);
    return layout;
}

MainLayout mainLayout(LayoutSize size)
{
    MainLayout layout = mainLayout(size.width, size.height);
    const auto inWindow = [&](Rect panel) {
        return Rect{std::max(panel.x, 0), std::max(panel.y, 0), panel.width, panel.height};
    };
    // Clamping comes before the move, so panels are held to the window's own corner, not the
    // client area's. Buttons need neither, being relative to their panels.
    layout.buttonPanel = inWindow(layout.buttonPanel);
    layout.erasePanel = inWindow(layout.erasePanel);
    layout.controlPanel = inWindow(layout.controlPanel);
    for (Rect *part : {&layout.window, &layout.imageBorderBevel, &layout.image, &layout.buttonPanel,
                       &layout.erasePanel, &layout.controlPanel})
        *part = part->translated(size.origin);
    return layout;
}

LayoutSize layoutSize(int outerWidth, int outerHeight, int frameWidth, int frameHeight)
{
    // Outer 1024 × 768 with a 10 × 40 frame gives 1020 × 753; without a frame the min keeps 1024 ×
    // 768.
    return {std::min(outerWidth, outerWidth - frameWidth + DesignFrameWidth),
            std::min(outerHeight, outerHeight - frameHeight + DesignFrameHeight)};
}

Rect windowArea(Rect available, Point outerTopLeft)
{
    const int dx = outerTopLeft.x - available.x;
    const int dy = outerTopLeft.y - available.y;
    const bool nearCorner = dx >= -BorderTolerance && dy >= -BorderTolerance &&
                            dx <= PlacementTolerance && dy <= PlacementTolerance;
    if (!nearCorner)
        return available;
    // Shrinking by the offset keeps the right and bottom edges in place: a corner 27 pixels down
    // loses 27 of height, and a negative offset adds to the size.
    return {outerTopLeft.x, outerTopLeft.y, available.width - dx, available.height - dy};
}

} // namespace cubiscope
