#include "TriBarPicture.h"

#include "Colours.h"
#include "Geometry.h"
#include "MaskedImage.h"

namespace cubiscope {
namespace {

struct PlacedCube {
    int sprite;
    Point cellTopLeft;
};

// Later cubes over-print earlier ones. The order runs from the upper bar's cube next to the left
// corner, round that corner, along the lower bar and up the right-hand bar, so each cube is in
// front of the one before it. The last one, between the upper right corner and the first cube, is
// sprite 1, cut away toward the lower left: the first cube stays in front of it, which closes the
// impossible loop.
constexpr PlacedCube TriBarCubes[] = {
    {0, {31, 34}}, {0, {1, 51}},  {0, {31, 68}}, {0, {61, 85}}, {0, {91, 102}},
    {0, {91, 68}}, {0, {91, 34}}, {0, {91, 0}},  {1, {61, 17}},
};

Raster silverPicture(int width, int height)
{
    Raster picture(width, height);
    picture.setFillColour(colours::Silver);
    picture.fillRect(picture.bounds());
    return picture;
}

// Every cube lies inside the tri-bar's rectangle, so drawing it at an offset clips nothing.
void stampTriBar(Raster &picture, const std::vector<MaskedImage> &sprites, Point origin)
{
    for (const PlacedCube &cube : TriBarCubes)
        picture.drawMasked(sprites.at(static_cast<std::size_t>(cube.sprite)),
                           origin.x + cube.cellTopLeft.x, origin.y + cube.cellTopLeft.y);
}

} // namespace

Raster triBarPicture(const std::vector<MaskedImage> &sprites)
{
    Raster picture = silverPicture(TriBarPictureWidth, TriBarPictureHeight);
    stampTriBar(picture, sprites, {0, 0});
    return picture;
}

Raster splashPicture(const std::vector<MaskedImage> &sprites)
{
    Raster splash = silverPicture(SplashWidth, SplashHeight);
    stampTriBar(splash, sprites,
                {(SplashWidth - TriBarPictureWidth) / 2, (SplashHeight - TriBarPictureHeight) / 2});
    return splash;
}

} // namespace cubiscope
