#pragma once

#include "Geometry.h"
#include "MaskedImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cubiscope {

// Every shape is the same isometric cube, 40 × 42 pixels, with some of six corner cut-outs.
inline constexpr int SpriteWidth = 40;
inline constexpr int SpriteHeight = 42;
inline constexpr int ShapeCount = 64;
// The cube's near corner, where its three faces meet; it covers the lattice point it stands on.
inline constexpr Point SpriteAnchor{20, 20};

// A cut-out is the part of the cube that a cube on the neighbouring lattice point in that
// direction also covers, so a cube with a cut-out toward a neighbour seems to lie behind it.
enum Cut : std::uint8_t {
    CutTop = 1 << 0,
    CutUpperRight = 1 << 1,
    CutLowerRight = 1 << 2,
    CutBottom = 1 << 3,
    CutLowerLeft = 1 << 4,
    CutUpperLeft = 1 << 5,
};
using CutSet = std::uint8_t;

// The cut-outs of shape `index` (0..63); each of the 64 combinations occurs exactly once.
CutSet ShapeCuts(int index);

// What shape `index` is, in words a person can tell apart: "Whole cube" for shape 0, otherwise
// the corners of its cut-outs, clockwise from the top, as in "Cube cut at the top and lower left".
// Screen readers announce the palette buttons by it.
std::string shapeDescription(int index);

// The sprite of shape `index`: the full cube with the pixels of its cut-outs made transparent.
MaskedImage BuildShapeSprite(int index);

// All 64 sprites in index order, as the palette offers them.
std::vector<MaskedImage> BuildShapeSprites();

} // namespace cubiscope
