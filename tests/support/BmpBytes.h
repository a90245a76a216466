#pragma once

#include "core/Raster.h"

#include <string>
#include <string_view>

namespace cubiscope::test {

// The whole BMP file that the encoder makes of a picture, to compare saved files with.
std::string bmpFileBytes(const Raster &picture);

// The pixels of a 24-bit bottom-up BMP file, read by what its headers say and nothing else of
// the encoder; an empty picture when the file is anything else or shorter than they say.
Raster bmpPicture(std::string_view file);

} // namespace cubiscope::test
