/*
 * Builds a new 32 × 32 image on each call.
 */
#include "TriBarIcon.h"

namespace cubiscope {

MaskedImage triBarIconImage()
{
    return MaskedImage(32, 32);
}

} // namespace cubiscope
