#include "ExampleFigures.h"

#include "Colours.h"
#include "ShapeSprite.h"
#include "Stamping.h"
#include "TriBarPicture.h"

#include <algorithm>

namespace cubiscope {
namespace {

constexpr int SheetMargin = 12; // silver round the figures
constexpr int FigureGap = 24;   // silver between two figures

// Every figure is a loop of cubes in which each cube seems to lie in front of the next. Stamping
// from the back forwards gives all but one of those overlaps; the cube stamped last carries the
// cut-out toward the cube stamped first, so that it still lies behind it and the loop closes.
std::vector<ExampleFigure> makeFigures()
{
    return {
        // Three straight bars of four cubes with a vertical right side: the tri-bar of the About
        // page, cube for cube.
        {"tri-bar", {triBarSteps().begin(), triBarSteps().end()}},
        // A square frame lying flat, four cubes a side, in which every cube lies in front of its
        // clockwise neighbour all the way round.
        {"four-bar",
         {{0, {2, 2}},
          {0, {1, 3}},
          {0, {0, 4}},
          {0, {1, 5}},
          {0, {2, 6}},
          {0, {3, 7}},
          {0, {4, 6}},
          {0, {5, 5}},
          {0, {6, 4}},
          {0, {5, 3}},
          {0, {4, 2}},
          {1, {3, 1}}}},
        // A longer loop of six bars: a tri-bar with a vertical left side whose long bars of five
        // cubes are joined at the corners by single steps.
        {"six-bar",
         {{0, {2, 2}},
          {0, {3, 3}},
          {0, {4, 4}},
          {0, {5, 5}},
          {0, {5, 7}},
          {0, {4, 8}},
          {0, {3, 9}},
          {0, {2, 10}},
          {0, {1, 11}},
          {0, {0, 10}},
          {0, {0, 8}},
          {0, {0, 6}},
          {0, {0, 4}},
          {0, {0, 2}},
          {2, {1, 1}}}},
    };
}

// Copies `area` of `from` into `to` with its top-left corner at `at`.
void copyArea(const Raster &from, Rect area, Raster &to, Point at)
{
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            to.setPixel(at.x + x, at.y + y, from.pixel(area.x + x, area.y + y));
}

} // namespace

const std::vector<ExampleFigure> &exampleFigures()
{
    static const std::vector<ExampleFigure> figures = makeFigures();
    return figures;
}

Rect figureBounds(const ExampleFigure &figure)
{
    Rect bounds;
    for (const RecipeStep &step : figure.steps) {
        const Point origin = spriteOrigin(step.cell);
        bounds = bounds.united({origin.x, origin.y, SpriteWidth, SpriteHeight});
    }
    return bounds;
}

Raster drawExampleFigure(const ExampleFigure &figure, const std::vector<MaskedImage> &sprites)
{
    const Rect bounds = figureBounds(figure);
    Raster drawing(std::max(bounds.right(), 0), std::max(bounds.bottom(), 0), colours::Silver);
    for (const RecipeStep &step : figure.steps)
        stampShape(drawing, sprites.at(static_cast<std::size_t>(step.shape)), step.cell);

    const Rect inside = bounds.intersected(drawing.bounds());
    Raster result(bounds.width, bounds.height, colours::Silver);
    copyArea(drawing, inside, result, {inside.x - bounds.x, inside.y - bounds.y});
    return result;
}

ExampleSheet composeExampleSheet(const std::vector<MaskedImage> &sprites)
{
    std::vector<Raster> figures;
    int width = SheetMargin;
    int height = 0;
    for (const ExampleFigure &figure : exampleFigures()) {
        figures.push_back(drawExampleFigure(figure, sprites));
        width += figures.back().width() + (figures.size() > 1 ? FigureGap : 0);
        height = std::max(height, figures.back().height());
    }
    width += SheetMargin;

    ExampleSheet sheet{Raster(width, height + 2 * SheetMargin, colours::Silver), {}};
    int left = SheetMargin;
    for (const Raster &figure : figures) {
        const Rect area{left, SheetMargin + (height - figure.height()) / 2, figure.width(),
                        figure.height()};
        copyArea(figure, figure.bounds(), sheet.picture, {area.x, area.y});
        sheet.figureAreas.push_back(area);
        left += figure.width() + FigureGap;
    }
    return sheet;
}

} // namespace cubiscope
