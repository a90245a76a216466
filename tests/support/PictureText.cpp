/*
 * Converts pictures to and from rows of symbols, compares and crops them, and writes them out for
 * tests. The two text conversions share one table of symbols and colours, so a picture made of
 * table colours survives the trip both ways. The comparison and PrintTo() produce text for failure
 * messages, and none of the functions changes the picture it is given.
 */
#include "PictureText.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cubiscope::test {
namespace {

struct Key {
    char symbol;
    Rgb colour;
};

// Symbols and colours must both stay unique: the searches do not stop at a match, so the last of
// two equal entries would win.
constexpr Key Keys[] = {
    {'.', colours::Silver}, {'W', colours::White},     {'R', colours::Red},
    {'G', colours::Green},  {'B', colours::Blue},      {'K', colours::Black},
    {'r', rgb(254, 0, 0)},  {'m', rgb(223, 223, 223)}, {'g', rgb(128, 128, 128)},
    {'d', rgb(64, 64, 64)},
};

} // namespace

// The first row sets the width, and at() throws std::out_of_range for a later row that is shorter.
// The rows "RW" and "K." make a 2 x 2 picture with black at (0, 1).
Raster pictureFromText(const std::vector<std::string> &rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Raster picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char symbol = rows[y].at(x);
            bool known = false;
            for (const Key &key : Keys) {
                if (key.symbol == symbol) {
                    picture.setPixel(x, y, key.colour);
                    known = true;
                }
            }
            if (!known)
                throw std::invalid_argument(std::string("unknown pixel symbol ") + symbol);
        }
    }
    return picture;
}

std::vector<std::string> pictureToText(const Raster &picture)
{
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height(); ++y) {
        std::string row;
        for (int x = 0; x < picture.width(); ++x) {
            // Stays '?' for a colour outside the table; pictureFromText() rejects that symbol, so
            // such text cannot be read back.
            char symbol = '?';
            for (const Key &key : Keys) {
                if (key.colour == picture.pixel(x, y))
                    symbol = key.symbol;
            }
            row += symbol;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string pictureDifference(const Raster &actual, const Raster &expected)
{
    std::ostringstream out;
    // Settled first, because the loops below use one pair of bounds for both pictures.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        out << "size " << actual.width() << " x " << actual.height() << ", expected "
            << expected.width() << " x " << expected.height();
        return out.str();
    }
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) == expected.pixel(x, y))
                continue;
            // Counts every difference but lists the first five: seven differing pixels give five
            // entries and then "7 pixels differ". The stream goes back to decimal each time, since
            // the coordinates and the final count share it.
            if (++differing <= 5)
                out << "(" << x << ", " << y << ") is #" << std::hex << actual.pixel(x, y)
                    << ", expected #" << expected.pixel(x, y) << std::dec << "; ";
        }
    }
    if (differing == 0)
        return {};
    out << differing << " pixels differ";
    return out.str();
}

// The area may reach past any edge. With x = -1 and width 2, column 0 of the part is left as
// created and column 1 gets the picture's column 0.
Raster crop(const Raster &picture, Rect area)
{
    Raster part(area.width, area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if (picture.contains(area.x + x, area.y + y))
                part.setPixel(x, y, picture.pixel(area.x + x, area.y + y));
    return part;
}

bool writePpm(const Raster &picture, const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width() << ' ' << picture.height() << "\n255\n";
    for (int y = 0; y < picture.height(); ++y) {
        const Rgb *row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            // Taken apart by channel, so the file has red, green, blue order however Rgb packs
            // them.
            const char rgb[] = {static_cast<char>(redOf(row[x])),
                                static_cast<char>(greenOf(row[x])),
                                static_cast<char>(blueOf(row[x]))};
            out.write(rgb, sizeof rgb);
        }
    }
    // Closing flushes the buffer, so a late write error shows in the stream state tested next.
    out.close();
    return static_cast<bool>(out);
}

} // namespace cubiscope::test

namespace cubiscope {

// GoogleTest finds this through argument-dependent lookup, which is why it stands outside the test
// namespace.
void PrintTo(const Raster &picture, std::ostream *out)
{
    *out << picture.width() << " x " << picture.height() << " picture";
    // An empty picture has no pixel (0, 0) to read.
    if (picture.width() > 0 && picture.height() > 0)
        *out << ", pixel (0, 0) = #" << std::hex << picture.pixel(0, 0) << std::dec;
}

} // namespace cubiscope
