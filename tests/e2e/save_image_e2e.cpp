#include "core/Lattice.h"
#include "support/PictureText.h"
#include "support/ScreenPlaces.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

std::uint32_t le32(const std::string &file, std::size_t at)
{
    auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(file.at(at + i))); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Reads the pixels of a 24-bit bottom-up BMP file; an empty picture if it is anything else.
Raster readBmp(const std::string &file)
{
    if (file.size() < 54 || file.compare(0, 2, "BM") != 0 || le32(file, 28) % 65536 != 24)
        return Raster();
    const int width = int(le32(file, 18));
    const int height = int(le32(file, 22));
    const std::size_t start = le32(file, 10);
    const std::size_t rowSize = (3u * width + 3) / 4 * 4;
    if (file.size() < start + rowSize * height)
        return Raster();
    Raster picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = start + (height - 1 - y) * rowSize + 3u * x;
            picture.setPixel(x, y,
                             rgb(std::uint8_t(file[at + 2]), std::uint8_t(file[at + 1]),
                                 std::uint8_t(file[at])));
        }
    return picture;
}

} // namespace

TEST(EndToEnd, SavesThePictureThroughTheDialog)
{
    char folderTemplate[] = "/tmp/cubiscope-save-XXXXXX";
    ASSERT_TRUE(mkdtemp(folderTemplate));
    const std::filesystem::path folder = folderTemplate;
    const std::filesystem::path target = folder / "picture.bmp";

    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    // The toolkit's dialog keeps its own notes in the user's configuration; keep them here.
    session.launch(CUBISCOPE_PROGRAM, {"XDG_CONFIG_HOME=" + (folder / "config").string()});

    const test::ScreenPlaces places(1024, 768);
    const Rect drawingArea = places.drawingArea();
    const Raster blank = blankPicture(drawingArea.width, drawingArea.height);
    session.waitForScreen([&](const Raster &s) { return test::crop(s, drawingArea) == blank; },
                          20s);
    const Point cube = places.onScreen({75, 40}); // a cube on the lattice
    session.click(cube.x, cube.y);
    const Raster drawn =
        test::crop(session.waitForScreen(
                       [&](const Raster &s) { return test::crop(s, drawingArea) != blank; }, 10s),
                   drawingArea);
    ASSERT_NE(drawn, blank);

    // The dialog and then its question come up as windows captioned "Save As".
    const Point saveImage = places.saveImage();
    session.click(saveImage.x, saveImage.y);
    ASSERT_TRUE(session.waitForWindows("^Save As", 1));
    session.key("ctrl+a"); // the name field has the focus
    session.xdotool({"type", "--delay", "10", target.string()});
    session.key("Return");
    ASSERT_TRUE(
        session.waitForWindows("^Save As", 2)); // the create question, whose default answer is Yes
    session.key("Return");

    std::string file;
    for (int i = 0; i < 100 && file.size() < 54 + 2960 * 500; ++i) {
        std::this_thread::sleep_for(100ms);
        file = test::fileContents(target);
    }
    EXPECT_EQ(file.size(), 54u + 2960u * 500u);
    EXPECT_EQ(test::pictureDifference(readBmp(file), drawn), "");
    // The screen shows the same picture once the dialog has gone.
    const Raster after =
        test::crop(session.waitForScreen(
                       [&](const Raster &s) { return test::crop(s, drawingArea) == drawn; }, 10s),
                   drawingArea);
    EXPECT_EQ(test::pictureDifference(after, drawn), "");

    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);
    std::filesystem::remove_all(folder);
}
