#include "TriBarIcon.h"

#include "Colours.h"
#include "Geometry.h"

#include <cstdlib>

namespace cubiscope {
namespace {

// A small cube, 8 × 8, drawn by the same kind of rule as the shape sprites' cube: u is twice the
// distance of a pixel's centre from the vertical centre line between columns 3 and 4, and every
// slanted edge steps two columns per row. The top face is widest in row 2 and ends in row 4; the
// side faces run down to row 7, which is 4 pixels wide.
constexpr int SmallCubeSize = 8;

int centreDistance(int x)
{
    return std::abs(2 * x - (SmallCubeSize - 1));
}

bool inSmallCube(int x, int y)
{
    if (x < 0 || y < 0 || x >= SmallCubeSize || y >= SmallCubeSize)
        return false;
    const int u = centreDistance(x);
    return u <= 4 * y + 1 && u <= 31 - 4 * y;
}

Rgb smallCubeColour(int x, int y)
{
    if (centreDistance(x) <= 17 - 4 * y)
        return colours::Red;
    return x < SmallCubeSize / 2 ? colours::Blue : colours::Green;
}

// The small cubes' lattice: (StepX, StepY) is a step along the upper or the lower bar, and
// (0, 2 * StepY) one along the right-hand bar.
constexpr int StepX = 6;
constexpr int StepY = 3;

// The cubes in the same places and order as the About page's tri-bar, at (k, m) steps of the
// lattice: from the upper bar's cube next to the left corner, round that corner, along the lower
// bar, up the right-hand bar, and last the upper bar's cube beside the upper right corner, which
// gives way to the first one.
struct SmallCube {
    int k;
    int m;
    bool givesWayDownLeft; // leaves out what a cube one step down and to the left covers
};
constexpr SmallCube IconCubes[] = {
    {1, 2, false}, {0, 3, false}, {1, 4, false}, {2, 5, false}, {3, 6, false},
    {3, 4, false}, {3, 2, false}, {3, 0, false}, {2, 1, true},
};
// Where the tri-bar's 26 × 26 box starts, to centre it.
constexpr Point Origin{3, 3};

} // namespace

MaskedImage triBarIconImage()
{
    MaskedImage icon(TriBarIconSize, TriBarIconSize);
    for (const SmallCube &cube : IconCubes) {
        for (int y = 0; y < SmallCubeSize; ++y) {
            for (int x = 0; x < SmallCubeSize; ++x) {
                if (!inSmallCube(x, y))
                    continue;
                if (cube.givesWayDownLeft && inSmallCube(x + StepX, y - StepY))
                    continue;
                const int px = Origin.x + StepX * cube.k + x;
                const int py = Origin.y + StepY * cube.m + y;
                if (px >= 0 && py >= 0 && px < TriBarIconSize && py < TriBarIconSize)
                    icon.setOpaque(px, py, smallCubeColour(x, y));
            }
        }
    }
    return icon;
}

} // namespace cubiscope
