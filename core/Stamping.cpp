#include "Stamping.h"

#include "Colours.h"
#include "MaskedImage.h"
#include "Raster.h"
#include "ShapeSprite.h"
#include "ToolState.h"

namespace cubiscope {
namespace {

struct FaceSeed {
    Rgb colour;
    Point offset; // from the lattice point
};

// One point inside each face, in every sprite, away from every cut-out.
constexpr FaceSeed FaceSeeds[] = {
    {colours::Red, {0, -3}},
    {colours::Green, {3, 4}},
    {colours::Blue, {-3, 4}},
};

} // namespace

Point spriteOrigin(Cell cell)
{
    const Point p = latticePoint(cell);
    return {p.x - SpriteAnchor.x, p.y - SpriteAnchor.y};
}

Rect stampShape(Raster &picture, const MaskedImage &sprite, Cell cell)
{
    const Point origin = spriteOrigin(cell);
    return picture.drawMasked(sprite, origin.x, origin.y);
}

Rect eraseCube(Raster &picture, Cell cell)
{
    const Point p = latticePoint(cell);
    Rect changed;
    for (const FaceSeed &seed : FaceSeeds)
        changed = changed.united(
            picture.floodFill(p.x + seed.offset.x, p.y + seed.offset.y, seed.colour));
    return changed;
}

PressResult pressAt(Raster &picture, const std::vector<MaskedImage> &sprites,
                    const ToolState &tools, int x, int y)
{
    const Cell cell = cellAt(x, y);
    // A cube for a press this far outside the picture cannot reach it, and the lattice point of
    // a press near the end of the int range would not fit an int: such presses draw nothing.
    constexpr long long Reach = 100; // more than a sprite reaches beyond its cell
    const bool reachesPicture =
        x > -Reach && y > -Reach && x < picture.width() + Reach && y < picture.height() + Reach;
    if (tools.EraserOn())
        return {PressOutcome::Erased, reachesPicture ? eraseCube(picture, cell) : Rect{}};
    if (!isLatticeCell(cell))
        return {PressOutcome::Refused, {}};
    if (!reachesPicture)
        return {PressOutcome::Stamped, {}};
    return {PressOutcome::Stamped, stampShape(picture, sprites.at(tools.CurrentShape()), cell)};
}

} // namespace cubiscope
