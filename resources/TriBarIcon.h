#pragma once

#include "surface/MaskedImage.h"

namespace cubiscope {

// The program's icon: a tri-bar of nine small isometric cubes, 32 × 32, transparent around it.
MaskedImage triBarIconImage();

} // namespace cubiscope
