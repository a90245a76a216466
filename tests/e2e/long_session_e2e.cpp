// A long session: thousands of clicks, mixed over the palette, Erase Cube, Clear Image and the
// drawing area, sent to the real program in batches. Afterwards the drawing area must equal the
// core's own replay of the same clicks, and the program's memory must be where it was before.
#include "core/DrawingSession.h"
#include "core/Lattice.h"
#include "core/ShapeSprite.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

constexpr int ClickCount = 5000;
constexpr int ClicksPerBatch = 250;
constexpr long MemoryMarginKiB = 5 * 1024;
// Resident memory rises over a session's first thousand or two clicks, by about 1.5 MiB on
// Debian 12 and 6 MiB on Debian 13 (each shape's first use, the allocator's pools under
// AddressSanitizer), and then hardly at all: measured over 20,000 clicks, by 0.4 to 0.9 MiB in
// the 5,000 after the first 2,000. So the memory is measured after a warm-up of 2,000 clicks.
constexpr int WarmUpClicks = 2000;

// The program's resident memory in KiB, from /proc; -1 when it cannot be read.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct Click {
    enum Kind { Shape, EraseCube, ClearImage, Picture } kind;
    Point at;        // on the screen
    int shape = 0;   // for Shape
    Point picture{}; // for Picture
};

// The user's clicks, from a seed: mostly the drawing area, anywhere in it, often the palette, now
// and then Erase Cube, rarely Clear Image.
std::vector<Click> sessionClicks(const test::ScreenPlaces &places, int count, unsigned seed)
{
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const Rect area = places.drawingArea();
    std::vector<Click> clicks;
    while (static_cast<int>(clicks.size()) < count) {
        const int roll = below(1000);
        if (roll < 5) {
            clicks.push_back({Click::ClearImage, places.clearImage()});
        } else if (roll < 80) {
            clicks.push_back({Click::EraseCube, places.eraseCube()});
        } else if (roll < 280) {
            const int shape = below(ShapeCount);
            Point at = places.paletteButton(shape);
            at.x += below(21) - 10; // anywhere on the button but its frame
            at.y += below(21) - 10;
            clicks.push_back({Click::Shape, at, shape});
        } else {
            const Point picture{below(area.width), below(area.height)};
            clicks.push_back({Click::Picture, places.inPicture(picture), 0, picture});
        }
    }
    return clicks;
}

// What the window's handlers do with a click, done by the core's drawing session alone.
void replay(const Click &click, DrawingSession &session)
{
    switch (click.kind) {
    case Click::Shape:
        session.selectShape(click.shape);
        break;
    case Click::EraseCube:
        session.toggleEraser();
        break;
    case Click::ClearImage:
        session.clearImage();
        break;
    case Click::Picture:
        session.press(click.picture.x, click.picture.y);
        break;
    }
}

// Sends the clicks in one xdotool run, without its pause of 100 ms after each click. The X server
// takes each move before the click after it; waiting for each move to arrive (--sync) would hang
// on a move to where the pointer already is.
void send(test::XSession &session, const std::vector<Click> &clicks, std::size_t from,
          std::size_t to)
{
    std::vector<std::string> arguments;
    for (std::size_t i = from; i < to; ++i)
        arguments.insert(arguments.end(),
                         {"mousemove", std::to_string(clicks[i].at.x),
                          std::to_string(clicks[i].at.y), "click", "--delay", "0", "1"});
    ASSERT_TRUE(session.xdotool(arguments));
}

} // namespace

TEST(LongSession, FiveThousandClicksEndAsTheCoreReplaysThemWithNoGrowthInMemory)
{
    const test::ScreenPlaces places(1024, 768);
    const Rect area = places.drawingArea();
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    // Under AddressSanitizer: no quarantine of freed memory, and freed memory handed back to the
    // system at once, so that resident memory follows what the program holds.
    session.launch(CUBISCOPE_PROGRAM,
                   {"ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0:"
                    "thread_local_quarantine_size_kb=0:allocator_release_to_os_interval_ms=0",
                    "LSAN_OPTIONS=suppressions=" CUBISCOPE_LSAN_SUPPRESSIONS
                    ":print_suppressions=0"});
    const auto screenShows = [&](const Raster &picture) {
        return session.waitForScreen(
            area, [&](const Raster &shown) { return shown == picture; }, 60s);
    };

    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    DrawingSession replayed(sprites, area.width, area.height);
    replayed.firstTick();
    const Raster &expected = replayed.drawBuffer();
    ASSERT_EQ(test::pictureDifference(screenShows(expected), expected), "") << "blank picture";

    // Sent in batches; after each the screen must show the replay so far, so that a click
    // handled wrongly cannot hide behind a later Clear Image.
    const auto play = [&](const std::vector<Click> &clicks, const char *what) {
        for (std::size_t from = 0; from < clicks.size(); from += ClicksPerBatch) {
            const std::size_t to = std::min(clicks.size(), from + ClicksPerBatch);
            send(session, clicks, from, to);
            for (std::size_t i = from; i < to; ++i)
                replay(clicks[i], replayed);
            ASSERT_EQ(test::pictureDifference(screenShows(expected), expected), "")
                << what << ": after " << to << " clicks";
        }
    };

    // A warm-up session of its own, so that what the program makes once, on first use, and
    // what the allocator keeps, is there before the memory is measured.
    play(sessionClicks(places, WarmUpClicks, 19990611), "warm-up");
    if (HasFatalFailure())
        return;
    const long before = residentKiB(session.programPid());

    const auto start = std::chrono::steady_clock::now();
    play(sessionClicks(places, ClickCount, 20010301), "session");
    if (HasFatalFailure())
        return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const long after = residentKiB(session.programPid());
    std::printf("%d clicks in %.1f s; resident memory %ld KiB before, %ld KiB after\n", ClickCount,
                seconds, before, after);
    ASSERT_GT(before, 0);
    EXPECT_LE(std::abs(after - before), MemoryMarginKiB);

    session.key("Escape");
    EXPECT_EQ(session.waitForExit(30s), 0);
}
