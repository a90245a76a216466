#pragma once

#include "Geometry.h"

namespace cubiscope {

class Raster;

// The isometric lattice of the picture: points (30·c, 17·d) with c and d both even or both odd.
inline constexpr int GridStepX = 30;
inline constexpr int GridStepY = 17;

// The 30 × 17 cell under a pointer position. Division truncates toward zero, so positions up to
// one step left of or above the picture fall into column or row 0, as a drag may report them.
struct Cell {
    int c = 0;
    int d = 0;
    friend constexpr bool operator==(Cell, Cell) = default;
};

constexpr Cell cellAt(int x, int y)
{
    return {x / GridStepX, y / GridStepY};
}

// A cell whose lower right corner is a lattice point: a cube can stand there.
constexpr bool isLatticeCell(Cell cell)
{
    return (cell.c - cell.d) % 2 == 0;
}

// The lattice point at the lower right corner of a cell.
constexpr Point latticePoint(Cell cell)
{
    return {GridStepX * (cell.c + 1), GridStepY * (cell.d + 1)};
}

// Paints the picture that a drawing starts from: silver, with a white dot on every lattice point
// inside it. Also makes silver the picture's fill colour, which the eraser paints with.
void paintBlankPicture(Raster &picture);

// A new picture of this size with the blank picture painted into it.
Raster blankPicture(int width, int height);

} // namespace cubiscope
