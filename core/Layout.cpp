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

} // namespace cubiscope
