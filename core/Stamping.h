#pragma once

#include "Geometry.h"
#include "Lattice.h"

#include <vector>

namespace cubiscope {

class MaskedImage;
class Raster;
class ToolState;

// Where a sprite goes so that its anchor lands on the lattice point of `cell`.
Point spriteOrigin(Cell cell);

// Stamps `sprite` for a lattice cell; returns the part of the picture it covers.
Rect stampShape(Raster &picture, const MaskedImage &sprite, Cell cell);

// Floods the top, right and left faces of the cube standing on the cell's lattice point, in that
// order, with the picture's fill colour. Seeds that miss their face's exact colour change nothing.
// Returns the bounding box of the changed pixels.
Rect eraseCube(Raster &picture, Cell cell);

// One click of a drawing made by hand: the shape chosen in the palette, then a press on a lattice
// cell.
struct RecipeStep {
    int shape = 0;
    Cell cell;
};

enum class PressOutcome { Stamped, Erased, Refused };

struct PressResult {
    PressOutcome outcome = PressOutcome::Refused;
    Rect changed; // where the picture may have changed; empty when nothing did
};

// A press of any pointer button at (x, y) of the picture: with the eraser on, erases (on any
// cell); otherwise stamps the current shape on a lattice cell or refuses any other cell, which
// the caller answers with a beep. Reads the tool state and never changes it.
PressResult pressAt(Raster &picture, const std::vector<MaskedImage> &sprites,
                    const ToolState &tools, int x, int y);

} // namespace cubiscope
