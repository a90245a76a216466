#pragma once

#include "Raster.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace cubiscope {

// The sizes of an uncompressed 24-bit BMP file: a 14-byte file header and a 40-byte information
// header, with no masks and no colour table, then the pixel rows, each padded to 4 bytes.
struct BmpLayout {
    static constexpr std::uint32_t HeadersSize = 54;

    std::uint32_t rowSize = 0;   // bytes of one stored row, padding included
    std::uint32_t imageSize = 0; // rowSize × height
    std::uint32_t fileSize = 0;  // HeadersSize + imageSize

    friend bool operator==(const BmpLayout &, const BmpLayout &) = default;
};

// The layout of the file for a picture of this size; nothing when the file would not fit the
// format's 32-bit size fields.
std::optional<BmpLayout> bmpLayout(int width, int height);

// What a picture that is too large for a BMP file is told with.
std::string bmpTooLargeMessage(int width, int height);

// Takes the next bytes of the file. Returns false when they could not be taken; the encoding
// stops there.
using ByteSink = std::function<bool(std::span<const std::uint8_t> bytes)>;

enum class BmpOutcome { Written, TooLarge, SinkFailed };

// Writes `picture` to `sink` as a BMP file: the headers, then the rows from the bottom row of the
// picture to its top row, at three bytes blue, green, red per pixel. The bytes are handed over in
// pieces of at most a few hundred kilobytes (or one row, if longer), so the whole file is never
// held in memory. A picture too large for the format is refused before any byte is written.
BmpOutcome encodeBmp(const Raster &picture, const ByteSink &sink);

} // namespace cubiscope
