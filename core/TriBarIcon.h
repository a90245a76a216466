#pragma once

#include "MaskedImage.h"

namespace cubiscope {

// The program's icon, 32 × 32: a tri-bar of nine small isometric cubes with red tops, blue left
// and green right faces, transparent around it. Its right-hand side is vertical.
inline constexpr int TriBarIconSize = 32;

MaskedImage triBarIconImage();

} // namespace cubiscope
