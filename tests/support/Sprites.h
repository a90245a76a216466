#pragma once

#include "core/MaskedImage.h"
#include "core/ShapeSprite.h"

#include <vector>

namespace cubiscope::test {

// The 64 shape sprites, made once for all the tests of a run.
inline const std::vector<MaskedImage> &sprites()
{
    static const std::vector<MaskedImage> all = BuildShapeSprites();
    return all;
}

} // namespace cubiscope::test
