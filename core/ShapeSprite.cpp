/*
 * Computes the shape sprites pixel by pixel from inequalities rather than from stored pictures.
 * ShapeCuts decodes an index into a set of cut-out bits, and both the sprite and its description
 * are built from that set, so the two agree. A pixel is painted when it lies in the full cube and
 * in none of the chosen cuts; its colour depends on its position alone.
 */
#include "ShapeSprite.h"

#include "Colours.h"

#include <cstdlib>

namespace cubiscope {
namespace {

// Twice the distance of pixel column x's centre from the cube's vertical centre line, which runs
// between columns 19 and 20; always odd.
int centreDistance(int x)
{
    return std::abs(2 * x - 39);
}

// Slanted edges move two columns per row on each side, so the limit on u changes by 4: row 0 holds
// columns 19 and 20, rows 10 to 32 all 40 columns, row 41 columns 18 to 21.
bool inFullCube(int x, int y)
{
    const int u = centreDistance(x);
    return u <= 4 * y + 1 && u <= 167 - 4 * y;
}

Rgb fullCubeColour(int x, int y)
{
    // The red face narrows below row 10 and ends in row 20 with columns 19 and 20.
    if (centreDistance(x) <= 81 - 4 * y)
        return colours::Red;
    return x <= 19 ? colours::Blue : colours::Green;
}

// The cut-outs as rules on the full cube's opaque pixels.
bool inCut(Cut cut, int x, int y)
{
    const int u = centreDistance(x);
    switch (cut) {
    case CutTop:
        return u <= 31 - 4 * y;
    case CutUpperRight:
        return x >= 30 && x >= 2 * y;
    case CutLowerRight:
        return x >= 30 && x + 2 * y >= 83;
    case CutBottom:
        return u <= 4 * y - 135;
    case CutLowerLeft:
        // The left-hand rules are the right-hand ones with 39 - x for x: 39 - x + 2 * y >= 83
        // becomes 2 * y - x >= 44.
        return x <= 9 && 2 * y - x >= 44;
    case CutUpperLeft:
        return x <= 9 && x + 2 * y <= 39;
    }
    return false;
}

// Clockwise from the top.
constexpr Cut AllCuts[] = {CutTop,    CutUpperRight, CutLowerRight,
                           CutBottom, CutLowerLeft,  CutUpperLeft};

const char *cornerName(Cut cut)
{
    switch (cut) {
    case CutTop:
        return "top";
    case CutUpperRight:
        return "upper right";
    case CutLowerRight:
        return "lower right";
    case CutBottom:
        return "bottom";
    case CutLowerLeft:
        return "lower left";
    case CutUpperLeft:
        return "upper left";
    }
    return "";
}

} // namespace

CutSet ShapeCuts(int index)
{
    static constexpr CutSet upper[8] = {
        0,
        CutTop,
        CutUpperLeft,
        CutUpperRight,
        CutTop | CutUpperLeft,
        CutTop | CutUpperRight,
        CutUpperLeft | CutUpperRight,
        CutTop | CutUpperLeft | CutUpperRight,
    };
    // Two runs of indices take their single lower side cut-out the other way round.
    const bool swapped = (index >= 20 && index <= 27) || (index >= 36 && index <= 43);
    // Both runs consist of whole groups of four indices, so swapping reorders shapes within a
    // group and no combination is lost or doubled.
    const CutSet firstSide = swapped ? CutLowerRight : CutLowerLeft;
    const CutSet secondSide = swapped ? CutLowerLeft : CutLowerRight;
    const CutSet lower[4] = {0, firstSide, secondSide, CutLowerLeft | CutLowerRight};

    // Shape 21 takes upper[2], lower[1] and the bottom bit: upper left, bottom and, being in a
    // swapped run, lower right.
    CutSet cuts = upper[(index / 8) & 7] | lower[index & 3];
    if (index & 4)
        cuts |= CutBottom;
    return cuts;
}

std::string shapeDescription(int index)
{
    const CutSet cuts = ShapeCuts(index);
    std::vector<const char *> corners;
    for (Cut cut : AllCuts)
        if (cuts & cut)
            corners.push_back(cornerName(cut));
    if (corners.empty())
        return "Whole cube";
    std::string text = "Cube cut at the ";
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (i > 0)
            text += i + 1 == corners.size() ? " and " : ", ";
        text += corners[i];
    }
    return text;
}

MaskedImage BuildShapeSprite(int index)
{
    const CutSet cuts = ShapeCuts(index);
    MaskedImage sprite(SpriteWidth, SpriteHeight);
    for (int y = 0; y < SpriteHeight; ++y) {
        for (int x = 0; x < SpriteWidth; ++x) {
            if (!inFullCube(x, y))
                continue;
            bool cutAway = false;
            for (Cut cut : AllCuts)
                cutAway = cutAway || ((cuts & cut) && inCut(cut, x, y));
            // Skipped pixels are never written, so they stay as the MaskedImage constructor left
            // them.
            if (!cutAway)
                sprite.setOpaque(x, y, fullCubeColour(x, y));
        }
    }
    return sprite;
}

std::vector<MaskedImage> BuildShapeSprites()
{
    std::vector<MaskedImage> sprites;
    sprites.reserve(ShapeCount);
    // Position must equal index: pressAt looks the sprite up by the current shape.
    for (int index = 0; index < ShapeCount; ++index)
        sprites.push_back(BuildShapeSprite(index));
    return sprites;
}

} // namespace cubiscope
