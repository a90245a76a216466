#pragma once

#include "Raster.h"
#include "Stamping.h"

#include <span>
#include <vector>

namespace cubiscope {

class MaskedImage;

// The tri-bar of the About page: nine whole cubes of the sprite set on silver, three straight
// bars of four with shared corners, each cube in front of the next all the way round.
inline constexpr int TriBarPictureWidth = 132;
inline constexpr int TriBarPictureHeight = 144;

// The tri-bar as a user draws it, click by click on the lattice cells of a drawing area.
std::span<const RecipeStep> triBarSteps();
// The point of that drawing area that is the picture's top-left corner.
inline constexpr Point TriBarPictureOrigin{9, 14};

// The picture control that shows the tri-bar is larger; the tri-bar sits in its middle, the rest
// is silver.
inline constexpr int SplashWidth = 161;
inline constexpr int SplashHeight = 153;

// Stamps the tri-bar from `sprites` (the 64 shape sprites, in index order).
Raster triBarPicture(const std::vector<MaskedImage> &sprites);

// The tri-bar centred in the picture control's area: at ((161 - 132) / 2, (153 - 144) / 2).
Raster splashPicture(const std::vector<MaskedImage> &sprites);

} // namespace cubiscope
