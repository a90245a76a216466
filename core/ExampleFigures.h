#pragma once

#include "Geometry.h"
#include "Lattice.h"
#include "MaskedImage.h"
#include "Raster.h"
#include "Stamping.h"

#include <string_view>
#include <vector>

namespace cubiscope {

// An impossible figure as a user draws it: clicks in order, from the back forwards, each on a
// lattice cell of the drawing area, the whole figure inside a drawing area of 986 × 500.
struct ExampleFigure {
    std::string_view name;
    std::vector<RecipeStep> steps;
};

// The figures of the examples picture that accompanies the program, left to right.
const std::vector<ExampleFigure> &exampleFigures();

// The part of the drawing area that a figure's sprite cells cover.
Rect figureBounds(const ExampleFigure &figure);

// The figure stamped with `sprites` onto silver without lattice dots, cut to figureBounds.
Raster drawExampleFigure(const ExampleFigure &figure, const std::vector<MaskedImage> &sprites);

// The examples picture: every figure side by side on silver, centred on one line, with a little
// space round and between them; and where each figure lies in it.
struct ExampleSheet {
    Raster picture;
    std::vector<Rect> figureAreas;
};
ExampleSheet composeExampleSheet(const std::vector<MaskedImage> &sprites);

} // namespace cubiscope
