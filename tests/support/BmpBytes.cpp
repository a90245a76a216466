#include "BmpBytes.h"

#include "core/BmpEncoder.h"

namespace cubiscope::test {

std::string bmpFileBytes(const Raster &picture)
{
    std::string file;
    encodeBmp(picture, [&](std::span<const std::uint8_t> piece) {
        file.append(reinterpret_cast<const char *>(piece.data()), piece.size());
        return true;
    });
    return file;
}

} // namespace cubiscope::test
