// Writes the examples picture, the figures of exampleFigures() side by side, as a GIF file.
// Usage: make_examples_gif OUTPUT.gif

#include "core/Colours.h"
#include "core/ExampleFigures.h"
#include "core/ShapeSprite.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace cubiscope;

// The picture's colours in order of first appearance, padded to a power of two as GIF needs.
std::vector<Rgb> paletteOf(const Raster &picture)
{
    std::vector<Rgb> palette;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (std::find(palette.begin(), palette.end(), picture.pixel(x, y)) == palette.end())
                palette.push_back(picture.pixel(x, y));
    // Padding goes after the real colours, so their indices stay put. Five colours give 8 entries,
    // the last three black; a single colour still gives 2.
    std::size_t size = 2;
    while (size < palette.size())
        size *= 2;
    palette.resize(size, colours::Black);
    return palette;
}

// Writes the header, then the rows from top to bottom, and stops at the first failure, returning
// false.
bool writeGif(const std::string &path, const Raster &picture, std::string &error)
{
    const std::vector<Rgb> palette = paletteOf(picture);
    // An index must fit in one byte. Sizes here are powers of two, so 257 colours arrive as 512
    // entries and are refused.
    if (palette.size() > 256) {
        error = "more than 256 colours";
        return false;
    }
    std::vector<GifColorType> entries;
    for (Rgb c : palette)
        entries.push_back({static_cast<GifByteType>(redOf(c)), static_cast<GifByteType>(greenOf(c)),
                           static_cast<GifByteType>(blueOf(c))});

    int status = 0;
    // Passing false lets an existing file be overwritten.
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &status);
    if (!gif) {
        error = GifErrorString(status);
        return false;
    }
    ColorMapObject *map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
    // The null local map makes the image use the screen's global one.
    bool ok =
        map && EGifPutScreenDesc(gif, picture.width(), picture.height(), 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, picture.width(), picture.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(picture.width()));
    for (int y = 0; ok && y < picture.height(); ++y) {
        // The palette was built from this same picture, so the search finds each pixel's colour,
        // and the first match is never a padding entry.
        for (int x = 0; x < picture.width(); ++x)
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(
                std::find(palette.begin(), palette.end(), picture.pixel(x, y)) - palette.begin());
        ok = EGifPutLine(gif, line.data(), picture.width()) == GIF_OK;
    }
    if (!ok)
        error = GifErrorString(gif->Error);
    // The screen description keeps its own copy of the map, so this one is released whether or not
    // writing succeeded.
    GifFreeMapObject(map);
    // Closing writes the trailer and releases gif, so it runs even after a failure; ok is tested
    // second so that an earlier message is kept.
    if (EGifCloseFile(gif, &status) != GIF_OK && ok) {
        error = GifErrorString(status);
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.gif\n", argv[0]);
        return 2;
    }
    const ExampleSheet sheet = composeExampleSheet(BuildShapeSprites());
    std::string error;
    if (!writeGif(argv[1], sheet.picture, error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], error.c_str());
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
