#include "PaletteLayout.h"

#include "ShapeSprite.h"

namespace cubiscope {

Rect paletteButtonGeometry(int index)
{
    int row = 0;
    int column = index % 8;
    if (index < 16) {
        row = index / 8;
    } else if (index < 48) {
        row = (index - 16) / 8;
        column += 8;
    } else {
        row = 2 + (index - 48) / 8;
    }

    int top = 8 + 48 * row;
    // The lower left block sits one pixel higher, all but its first button in row 2.
    if (index >= 49)
        top -= 1;
    const int width = index == 33 ? SpriteWidth + 1 : SpriteWidth;
    return {8 + 48 * column, top, width, SpriteHeight};
}

} // namespace cubiscope
