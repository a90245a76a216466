/*
 * Turns a Raster into BMP bytes through one reused buffer. encodeBmp takes the sizes from
 * bmpLayout, and a refusal there ends the work before the sink is called. The put functions write
 * at a cursor and return the position just past their output, so headers and rows follow one
 * another until the buffer cannot take another row and is handed to the sink.
 */
#include "BmpEncoder.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace cubiscope {
namespace {

constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint16_t BitsPerPixel = 24;
constexpr std::size_t PieceSize = 256 * 1024;

// Shifting puts the low byte first whatever the machine's own byte order.
std::uint8_t *put16(std::uint8_t *out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    return out + 2;
}

std::uint8_t *put32(std::uint8_t *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out + 4;
}

std::uint8_t *putHeaders(std::uint8_t *out, int width, int height, const BmpLayout &layout)
{
    // File header.
    *out++ = 'B';
    *out++ = 'M';
    out = put32(out, layout.fileSize);
    out = put32(out, 0); // two reserved words
    // The pixel rows follow both headers directly, so the headers' size is also the rows' offset.
    out = put32(out, BmpLayout::HeadersSize);
    // Information header.
    out = put32(out, InfoHeaderSize);
    out = put32(out, static_cast<std::uint32_t>(width));
    out = put32(out, static_cast<std::uint32_t>(height)); // positive: bottom-up rows
    out = put16(out, 1);                                  // planes
    out = put16(out, BitsPerPixel);
    out = put32(out, 0); // no compression
    out = put32(out, layout.imageSize);
    out = put32(out, 0); // horizontal resolution
    out = put32(out, 0); // vertical resolution
    out = put32(out, 0); // colours used
    out = put32(out, 0); // important colours
    return out;
}

// One row as blue, green, red bytes, then zero bytes up to `rowSize`.
std::uint8_t *putRow(std::uint8_t *out, const Rgb *pixels, int width, std::uint32_t rowSize)
{
    std::uint8_t *const start = out;
    for (int x = 0; x < width; ++x) {
        const Rgb p = pixels[x];
        out[0] = static_cast<std::uint8_t>(p);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p >> 16);
        out += 3;
    }
    std::uint8_t *const end = start + rowSize;
    // Later pieces reuse the buffer, so unfilled padding would carry bytes of earlier rows.
    std::fill(out, end, std::uint8_t{0});
    return end;
}

} // namespace

std::optional<BmpLayout> bmpLayout(int width, int height)
{
    if (width < 0 || height < 0)
        return std::nullopt;
    // Rounds up to whole 32-bit words: 5 pixels are 120 bits, (120 + 31) / 32 = 4 words, so 16
    // bytes. In 64 bits even the largest int width and height cannot wrap the product before the
    // limit is checked.
    const std::uint64_t rowSize =
        (std::uint64_t{BitsPerPixel} * std::uint64_t(width) + 31) / 32 * 4;
    const std::uint64_t imageSize = rowSize * std::uint64_t(height);
    const std::uint64_t fileSize = BmpLayout::HeadersSize + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return BmpLayout{static_cast<std::uint32_t>(rowSize), static_cast<std::uint32_t>(imageSize),
                     static_cast<std::uint32_t>(fileSize)};
}

std::string bmpTooLargeMessage(int width, int height)
{
    return "The picture of " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
           " pixels is too large for a BMP file";
}

BmpOutcome encodeBmp(const Raster &picture, const ByteSink &sink)
{
    const int width = picture.width();
    const int height = picture.height();
    const std::optional<BmpLayout> layout = bmpLayout(width, height);
    if (!layout)
        return BmpOutcome::TooLarge;

    // A piece holds whole rows; the first one starts with the headers.
    const std::size_t rowSize = layout->rowSize;
    // The inner max avoids dividing by zero when the width is 0; the outer one keeps room for a
    // row longer than PieceSize.
    const std::size_t rowsPerPiece =
        std::max<std::size_t>(1, PieceSize / std::max<std::size_t>(rowSize, 1));
    std::vector<std::uint8_t> piece(BmpLayout::HeadersSize +
                                    std::min<std::size_t>(rowsPerPiece, std::size_t(height)) *
                                        rowSize);
    std::uint8_t *out = putHeaders(piece.data(), width, height, *layout);

    for (int y = height - 1; y >= 0; --y) {
        out = putRow(out, picture.scanLine(y), width, layout->rowSize);
        // The top row ends the picture, so its piece goes out even when partly filled.
        if (std::size_t(piece.data() + piece.size() - out) < rowSize || y == 0) {
            // The span views the buffer that the next rows overwrite, so a sink must use or copy
            // the bytes before returning.
            if (!sink({piece.data(), out}))
                return BmpOutcome::SinkFailed;
            out = piece.data();
        }
    }
    // Without rows the loop never runs, and the headers still have to go out.
    if (height == 0 && !sink({piece.data(), out}))
        return BmpOutcome::SinkFailed;
    return BmpOutcome::Written;
}

} // namespace cubiscope
