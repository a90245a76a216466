/*
 * Checks the BMP encoder against bytes and sizes worked out by hand. encode() collects the pieces
 * handed to the sink into one byte vector, which the tests then compare whole, probe field by
 * field through le32(), or turn back into a picture through decode(). Two tests go round encode():
 * one supplies its own sinks to see how the output is cut up and how a failing sink ends it, the
 * other asks bmpLayout() alone, so that sizes near 4 GiB need no memory.
 */
#include "core/BmpEncoder.h"
#include "core/Lattice.h"
#include "support/BmpBytes.h"
#include "support/PictureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace cubiscope;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the encoder with a sink that accepts each piece and appends it. The outcome check is not
// fatal, so the bytes gathered so far are returned even when it fails, and the caller's own checks
// still run.
Bytes encode(const Raster &picture)
{
    Bytes file;
    const BmpOutcome outcome = encodeBmp(picture, [&](std::span<const std::uint8_t> bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
        return true;
    });
    EXPECT_EQ(outcome, BmpOutcome::Written);
    return file;
}

// Reads a little-endian field; at() throws past the end, so a short file fails the test instead of
// being read out of bounds. The top byte is widened to unsigned before its shift, as a byte of
// 0x80 or more shifted by 24 would not fit an int.
std::uint32_t le32(const Bytes &file, std::size_t at)
{
    return file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 |
           std::uint32_t{file.at(at + 3)} << 24;
}

std::uint16_t le16(const Bytes &file, std::size_t at)
{
    return static_cast<std::uint16_t>(file.at(at) | file.at(at + 1) << 8);
}

// Reads a 24-bit bottom-up BMP file back, knowing no more of the format than its headers say.
Raster decode(const Bytes &file)
{
    // These header checks are not fatal: a wrong field is reported and the read-back still goes
    // on.
    EXPECT_EQ(file.at(0), 'B');
    EXPECT_EQ(file.at(1), 'M');
    EXPECT_EQ(le32(file, 2), file.size());
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le16(file, 26), 1);
    EXPECT_EQ(le16(file, 28), 24);
    EXPECT_EQ(le32(file, 30), 0u);
    // Rounds the three bytes per pixel up to a multiple of four in integer arithmetic: width 5
    // gives (15 + 3) / 4 * 4 = 16.
    const std::uint32_t rowSize = (3u * le32(file, 18) + 3) / 4 * 4;
    EXPECT_EQ(le32(file, 34), rowSize * le32(file, 22));
    return test::bmpPicture({reinterpret_cast<const char *>(file.data()), file.size()});
}

} // namespace

TEST(BmpEncoder, WritesHeadersAndBottomUpPaddedRows)
{
    Raster picture(5, 2);
    // The fifteen channel bytes of a row all differ, and the two rows share none, so swapped
    // channels, pixels or rows would show in the comparison.
    const Rgb top[] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF};
    const Rgb bottom[] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F};
    for (int x = 0; x < 5; ++x) {
        picture.setPixel(x, 0, top[x]);
        picture.setPixel(x, 1, bottom[x]);
    }
    // Each row takes 5 · 3 = 15 bytes and one of padding, so the file is 54 + 2 · 16 = 86 bytes,
    // 0x56 in the size field.
    const Bytes expected = {
        // file header: signature, file size 86, reserved, pixel data at 54
        0x42, 0x4D, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
        // information header: size 40, width 5, height 2, 1 plane, 24 bits, no compression,
        // image size 32, resolutions 0, colours used 0, important colours 0
        0x28, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // the bottom row, blue-green-red, one byte of padding
        0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D,
        0x00,
        // the top row
        0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD,
        0x00};
    EXPECT_EQ(encode(picture), expected);
}

TEST(BmpEncoder, PadsEveryRowToAMultipleOfFourBytes)
{
    struct Case {
        int width;
        std::uint32_t rowSize;
        std::uint32_t fileSize; // 54 + 3 rows
    };
    // Widths 1 to 5 meet each possible padding: 1, 2, 3, 0 and again 1 byte.
    const Case cases[] = {{1, 4, 66}, {2, 8, 78}, {3, 12, 90}, {4, 12, 90}, {5, 16, 102}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        Raster picture(c.width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.width; ++x)
                picture.setPixel(x, y, rgb(0x10 * y + x, 0x80 + x, 0xF0 + y));
        const Bytes file = encode(picture);
        // Fatal, because the loops below index the file without bounds checks.
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(le32(file, 2), c.fileSize);
        EXPECT_EQ(le32(file, 10), 54u);
        EXPECT_EQ(le32(file, 18), std::uint32_t(c.width));
        EXPECT_EQ(le32(file, 22), 3u);
        EXPECT_EQ(le32(file, 34), 3 * c.rowSize);
        for (std::size_t at = 38; at < 54; ++at) // resolutions and colour counts
            EXPECT_EQ(file[at], 0) << at;
        // Rows are stored from the bottom up, so stored row 0 is picture row 2. At width 5, stored
        // row 1 starts at byte 54 + 16 = 70.
        for (int stored = 0; stored < 3; ++stored) {
            const int y = 2 - stored;
            const std::size_t row = 54 + stored * c.rowSize;
            for (int x = 0; x < c.width; ++x) {
                const Bytes pixel(file.begin() + row + 3 * x, file.begin() + row + 3 * x + 3);
                const Rgb colour = picture.pixel(x, y);
                EXPECT_EQ(pixel, Bytes({std::uint8_t(blueOf(colour)), std::uint8_t(greenOf(colour)),
                                        std::uint8_t(redOf(colour))}));
            }
            // Runs from the last pixel's end to the row's end; at width 4 the two meet and nothing
            // is checked.
            for (std::size_t at = row + 3 * c.width; at < row + c.rowSize; ++at)
                EXPECT_EQ(file[at], 0) << "padding at " << at;
        }
    }
}

TEST(BmpEncoder, BlankPictureReadsBackIdentical)
{
    Raster picture = blankPicture(986, 500);
    picture.setPixel(0, 0, colours::Red); // a mark that shows a flipped or shifted read-back
    const Bytes file = encode(picture);
    // A row of 986 pixels takes 2958 bytes, padded to 2960.
    EXPECT_EQ(file.size(), 54u + 2960u * 500u);
    EXPECT_EQ(test::pictureDifference(decode(file), picture), "");
}

TEST(BmpEncoder, HandsOverBoundedPiecesAndStopsWhenTheSinkFails)
{
    struct Case {
        int width;
        int height;
        std::size_t pieces;
        std::size_t largest;
    };
    // Pieces of whole rows up to 256 KiB, the first one with the headers; a longer row is a piece
    // of its own.
    const Case cases[] = {{3000, 100, 4, 54 + 29 * 9000}, {100000, 2, 2, 54 + 300000}};
    // At width 3000 a row is 9000 bytes and 29 rows fit in 262144, so 100 rows go out as 29, 29,
    // 29 and 13. At width 100000 a row of 300000 bytes exceeds the limit, which makes each of the
    // two rows a piece.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const Raster picture(c.width, c.height);
        std::vector<std::size_t> sizes;
        Bytes file;
        encodeBmp(picture, [&](std::span<const std::uint8_t> bytes) {
            sizes.push_back(bytes.size());
            file.insert(file.end(), bytes.begin(), bytes.end());
            return true;
        });
        EXPECT_EQ(sizes.size(), c.pieces);
        EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), c.largest);
        // However it is cut up, the output must be the same; encode() also checks the outcome,
        // which the call above drops.
        EXPECT_EQ(file, encode(picture));

        int calls = 0;
        // Accepts the first piece and refuses the second. That is midway for the first case and
        // the very last piece for the second, so a failure at the end must be reported too; the
        // count shows that the sink is not called again.
        EXPECT_EQ(encodeBmp(picture, [&](auto) { return ++calls < 2; }), BmpOutcome::SinkFailed);
        EXPECT_EQ(calls, 2);
    }
}

TEST(BmpLayout, FitsTheSizeFieldsOrRefuses)
{
    struct Case {
        int width;
        int height;
        std::optional<BmpLayout> layout;
    };
    // The limit is the 32-bit file size, 4294967295: at width 4, one row more than the largest
    // fitting height gives 4294967298. At width 2147483647 a single row already needs over 6 GB.
    // Zero sizes are valid, negative ones are refused.
    const Case cases[] = {
        {0, 0, BmpLayout{0, 0, 54}},
        {986, 500, BmpLayout{2960, 1480000, 1480054}},
        {3802, 1892, BmpLayout{11408, 21583936, 21583990}},
        // 54 + 12 · 357913936 = 4294967286 still fits; one more row does not.
        {4, 357913936, BmpLayout{12, 4294967232u, 4294967286u}},
        {4, 357913937, std::nullopt},
        {2147483647, 1, std::nullopt},
        {-1, 5, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bmpLayout(c.width, c.height), c.layout) << c.width << " x " << c.height;
}

TEST(BmpEncoder, EmptyPictureIsJustTheHeaders)
{
    // With no rows to send, the headers must still reach the sink.
    const Bytes file = encode(Raster());
    ASSERT_EQ(file.size(), 54u);
    EXPECT_EQ(le32(file, 18), 0u);
    EXPECT_EQ(le32(file, 22), 0u);
}
