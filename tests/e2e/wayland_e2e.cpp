// The program on a Wayland compositor, which places windows itself and ignores where a window
// asks to go: a headless weston, whose screen is read with its screenshot client. The whole main
// window, Qt's own title bar included, must lie on the output, with every control on it, and the
// drawing area must show the blank picture in exactly its colours, opaque.
#include "core/Lattice.h"
#include "core/Layout.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

constexpr int OutputWidth = 1024;
constexpr int OutputHeight = 768;

bool haveWaylandPlatform()
{
    return std::filesystem::exists(CUBISCOPE_QT_PLATFORM_PLUGINS "/libqwayland-generic.so") &&
           test::runCommand({"sh", "-c", "command -v weston && command -v weston-screenshooter"}) ==
               0;
}

// A headless weston on a socket of its own, in a runtime folder of its own.
class Compositor {
public:
    Compositor()
    {
        if (m_runtime.empty())
            return;
        m_environment = {"XDG_RUNTIME_DIR=" + m_runtime, "WAYLAND_DISPLAY=cubiscope-test"};
        // A screenshot is taken when the output is next drawn: a clock that shows seconds has it
        // drawn every second. --debug lets the screenshot client read the screen.
        const std::string config = m_runtime + "/weston.ini";
        std::ofstream(config) << "[shell]\nclock-format=seconds\n";
        m_weston = m_scratch.start(
            {"weston", "--backend=headless-backend.so", "--use-pixman",
             "--width=" + std::to_string(OutputWidth), "--height=" + std::to_string(OutputHeight),
             "--socket=cubiscope-test", "--idle-time=0", "--debug", "--config=" + config},
            m_environment);
        for (int i = 0; i < 200 && !std::filesystem::exists(m_runtime + "/cubiscope-test"); ++i)
            std::this_thread::sleep_for(50ms);
    }
    ~Compositor()
    {
        test::stopProcess(m_program);
        test::stopProcess(m_weston);
    }

    bool running() const { return std::filesystem::exists(m_runtime + "/cubiscope-test"); }

    void launch(const std::string &program)
    {
        std::vector<std::string> environment = m_environment;
        environment.push_back("QT_QPA_PLATFORM=wayland");
        environment.push_back("XDG_CONFIG_HOME=" + m_runtime);
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        m_program = m_scratch.start({program}, environment);
    }

    // The output as a picture; empty when the screenshot failed.
    Raster screenshot()
    {
        const std::string shots = m_runtime + "/shots";
        std::filesystem::remove_all(shots);
        std::filesystem::create_directory(shots);
        std::vector<std::string> environment = m_environment;
        if (test::runCommand({"sh", "-c", "cd \"$0\" && timeout 10 weston-screenshooter", shots},
                             environment) != 0)
            return {};
        for (const auto &entry : std::filesystem::directory_iterator(shots)) {
            std::string pixels;
            if (test::runCommand({CUBISCOPE_MAGICK, entry.path().string(), "-depth", "8", "rgb:-"},
                                 {}, &pixels) != 0 ||
                pixels.size() != std::size_t(3) * OutputWidth * OutputHeight)
                return {};
            Raster picture(OutputWidth, OutputHeight);
            for (int y = 0; y < OutputHeight; ++y)
                for (int x = 0; x < OutputWidth; ++x) {
                    const auto at = 3 * (std::size_t(y) * OutputWidth + std::size_t(x));
                    picture.setPixel(x, y,
                                     rgb(std::uint8_t(pixels[at]), std::uint8_t(pixels[at + 1]),
                                         std::uint8_t(pixels[at + 2])));
                }
            return picture;
        }
        return {};
    }

private:
    test::Scratch m_scratch{"wayland"}; // ends what weston started, and removes the folder
    std::string m_runtime = m_scratch.folder();
    std::vector<std::string> m_environment;
    pid_t m_weston = -1;
    pid_t m_program = -1;
};

// The blank picture's top-left corner is the first white dot, scanning from the top, with silver
// to its right and below, and more dots 60 pixels to the right and at (30, 17). Its first row and
// column without dots run on in silver 8 pixels beyond it, to the frame round it.
std::optional<Rect> findDrawingArea(const Raster &screen)
{
    const auto is = [&](int x, int y, Rgb colour) {
        return screen.contains(x, y) && screen.pixel(x, y) == colour;
    };
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            if (!is(x, y, colours::White) || !is(x + 1, y, colours::Silver) ||
                !is(x, y + 1, colours::Silver) || !is(x + 60, y, colours::White) ||
                !is(x + 30, y + 17, colours::White))
                continue;
            // The silver runs on 8 pixels beyond the area, to the frame round it.
            Rect area{x, y, -8, -8};
            while (is(x + area.width + 8, y + 1, colours::Silver))
                ++area.width;
            while (is(x + 1, y + area.height + 8, colours::Silver))
                ++area.height;
            return area;
        }
    return std::nullopt;
}

} // namespace

TEST(Wayland, TheMaximisedWindowLiesOnTheOutputWithEveryControl)
{
    if (!haveWaylandPlatform())
        GTEST_SKIP() << "weston or the toolkit's Wayland platform is not installed";
    Compositor compositor;
    ASSERT_TRUE(compositor.running()) << "weston did not start";
    compositor.launch(CUBISCOPE_PROGRAM);

    // The window has settled once two screenshots in a row show the same drawing area: one
    // taken while the window still paints may show silver where its panels will be.
    std::optional<Rect> area;
    std::optional<Rect> before;
    Raster screen;
    for (int i = 0; i < 100 && !(area && area == before); ++i) {
        std::this_thread::sleep_for(200ms);
        before = area;
        screen = compositor.screenshot();
        area = findDrawingArea(screen);
    }
    ASSERT_TRUE(area) << "no blank picture on the output";
    EXPECT_EQ(
        test::pictureDifference(test::crop(screen, *area), blankPicture(area->width, area->height)),
        "");

    // The layout that gives this drawing area, on the output: the drawing area stands at (16, 16)
    // of the client area, and is 38 × 268 smaller than the size the layout was made for.
    const Point client{area->x - 16, area->y - 16};
    const MainLayout layout = mainLayout(area->width + 38, area->height + 268);
    const Rect output{0, 0, OutputWidth, OutputHeight};
    for (const Rect &panel : {layout.buttonPanel, layout.erasePanel, layout.controlPanel}) {
        const Rect onOutput = panel.translated(client);
        EXPECT_EQ(onOutput.intersected(output), onOutput) << panel.x << "," << panel.y;
    }
    // Room above the client area for the title bar that the toolkit draws.
    EXPECT_GE(client.y, 24);
}
