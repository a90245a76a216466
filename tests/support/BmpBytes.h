#pragma once

#include "core/Raster.h"

#include <string>

namespace cubiscope::test {

// The whole BMP file that the encoder makes of a picture, to compare saved files with.
std::string bmpFileBytes(const Raster &picture);

} // namespace cubiscope::test
