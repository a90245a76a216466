#include "TriBarPicture.h"

#include "Colours.h"
#include "Geometry.h"
#include "MaskedImage.h"

namespace cubiscope {
namespace {

// Later cubes over-print earlier ones. The order runs from the upper bar's cube next to the left
// corner, round that corner, along the lower bar and up the right-hand bar, so each cube is in
// front of the one before it. The last one, between the upper right corner and the first cube, is
// sprite 1, cut away toward the lower left: the first cube stays in front of it, which closes the
// impossible loop.
constexpr RecipeStep TriBarSteps[] = {
    {0, {1, 3}}, {0, {0, 4}}, {0, {1, 5}}, {0, {2, 6}}, {0, {3, 7}},
    {0, {3, 5}}, {0, {3, 3}}, {0, {3, 1}}, {1, {2, 2}},
};

// Every cube lies inside the tri-bar's rectangle, so drawing it at an offset clips nothing.
void stampTriBar(Raster &picture, const std::vector<MaskedImage> &sprites, Point origin)
{
    for (const RecipeStep &step : TriBarSteps) {
        const Point cell = spriteOrigin(step.cell);
        picture.drawMasked(sprites.at(static_cast<std::size_t>(step.shape)),
                           origin.x + cell.x - TriBarPictureOrigin.x,
                           origin.y + cell.y - TriBarPictureOrigin.y);
    }
}

} // namespace

std::span<const RecipeStep> triBarSteps()
{
    return TriBarSteps;
}

Raster triBarPicture(const std::vector<MaskedImage> &sprites)
{
    Raster picture(TriBarPictureWidth, TriBarPictureHeight, colours::Silver);
    stampTriBar(picture, sprites, {0, 0});
    return picture;
}

Raster splashPicture(const std::vector<MaskedImage> &sprites)
{
    Raster splash(SplashWidth, SplashHeight, colours::Silver);
    stampTriBar(splash, sprites,
                {(SplashWidth - TriBarPictureWidth) / 2, (SplashHeight - TriBarPictureHeight) / 2});
    return splash;
}

} // namespace cubiscope
