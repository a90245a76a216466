#pragma once

#include "Geometry.h"

namespace cubiscope {

// The place of the button for shape `index` (0..63) within the palette panel. The buttons stand
// in 16 columns and 4 rows at a pitch of 48: the left block holds shapes 0..15 over 48..63, the
// right block 16..47, each block row eight consecutive shapes with the same upper cut-outs.
Rect paletteButtonGeometry(int index);

} // namespace cubiscope
