#pragma once

#include "MaskedImage.h"

namespace cubiscope {

// The pointer shown over cells where a cube can stand: the black outline of an isometric cube,
// 32 × 32, transparent elsewhere, its hot spot at the top-left pixel.
inline constexpr int CubeCursorSize = 32;

MaskedImage cubeCursorImage();

} // namespace cubiscope
