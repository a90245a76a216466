/*
 * Turns a picture into the bytes of a BMP file and back. Writing gathers the encoder's pieces in
 * one string, while reading checks the header and the length first and only then copies pixels.
 */
#include "BmpBytes.h"

#include "core/BmpEncoder.h"

#include <cstdint>

namespace cubiscope::test {
namespace {

std::uint32_t le32(std::string_view file, std::size_t at)
{
    // char may be signed: without the step through uint8_t a byte of 0xFF would spread ones over
    // the higher bytes.
    auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(file[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

} // namespace

std::string bmpFileBytes(const Raster &picture)
{
    std::string file;
    encodeBmp(picture, [&](std::span<const std::uint8_t> piece) {
        file.append(reinterpret_cast<const char *>(piece.data()), piece.size());
        return true;
    });
    return file;
}

Raster bmpPicture(std::string_view file)
{
    if (file.size() < 54 || file.substr(0, 2) != "BM" || le32(file, 28) % 65536 != 24)
        return Raster();
    const auto width = std::int32_t(le32(file, 18));
    const auto height = std::int32_t(le32(file, 22));
    if (width < 0 || height < 0) // a negative height is a top-down file
        return Raster();
    const std::uint64_t start = le32(file, 10);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4 gives
    // 16.
    const std::uint64_t rowSize = (3u * std::uint64_t(width) + 3) / 4 * 4;
    if (file.size() < start + rowSize * std::uint64_t(height))
        return Raster();
    Raster picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The bottom row comes first in the file, and each pixel is stored blue, green, red.
            const std::size_t at = start + std::size_t(height - 1 - y) * rowSize + 3u * x;
            picture.setPixel(x, y,
                             rgb(std::uint8_t(file[at + 2]), std::uint8_t(file[at + 1]),
                                 std::uint8_t(file[at])));
        }
    return picture;
}

} // namespace cubiscope::test
