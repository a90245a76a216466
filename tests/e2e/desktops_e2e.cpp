// The program under real window managers, which frame its windows and may keep part of the screen
// for a task bar: the main window, frame included, must take exactly what the desktop leaves
// free, every control must show as it does on a bare screen, clicks must land on their cells,
// Help & About must open centred, and Esc and Exit must end the program.
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/WindowPlacement.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace cubiscope;
using namespace std::chrono_literals;
using test::centreOf;
using test::MainWindowOnScreen;
using test::settledMainWindow;

namespace {

bool inside(Rect outer, Rect r)
{
    return r.intersected(outer) == r;
}

// The three panels as the screen shows them.
std::vector<Raster> panels(const Raster &screen, const MainWindowOnScreen &window)
{
    return {test::crop(screen, window.onScreen(window.layout.buttonPanel)),
            test::crop(screen, window.onScreen(window.layout.erasePanel)),
            test::crop(screen, window.onScreen(window.layout.controlPanel))};
}

std::string describe(Rect r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// A window's whole frame, for failure messages: "none" where the window was not found.
std::string describe(const std::optional<test::WindowPlace> &place)
{
    return place ? describe(place->outer()) : std::string("none");
}

struct Screen {
    int width;
    int height;
};

void PrintTo(const Screen &screen, std::ostream *out)
{
    *out << screen.width << " x " << screen.height;
}

// The desktop, by its place in test::desktops(), and the screen.
class Desktops : public testing::TestWithParam<std::tuple<std::size_t, Screen>> {};

// The panels as a bare screen of this size shows them. Each test runs in a process of its own, so
// they are kept in a file beside the tests, for this build of the program only.
const std::vector<Raster> &barePanels(Screen screen)
{
    static std::map<std::pair<int, int>, std::vector<Raster>> made;
    std::vector<Raster> &panelsShown = made[{screen.width, screen.height}];
    if (!panelsShown.empty())
        return panelsShown;
    namespace fs = std::filesystem;
    const fs::path program = CUBISCOPE_PROGRAM;
    std::error_code error;
    const std::string build =
        std::to_string(fs::last_write_time(program, error).time_since_epoch().count()) + " " +
        std::to_string(fs::file_size(program, error));
    const fs::path kept =
        fs::path(CUBISCOPE_E2E_CACHE) /
        ("bare-panels-" + std::to_string(screen.width) + "x" + std::to_string(screen.height));
    std::ifstream in(kept, std::ios::binary);
    std::string header;
    if (std::getline(in, header) && header == build) {
        for (int w = 0, h = 0; in >> w >> h && in.get() == '\n';) {
            Raster panel(w, h);
            in.read(reinterpret_cast<char *>(panel.bits()), std::streamsize(sizeof(Rgb)) * w * h);
            panelsShown.push_back(std::move(panel));
        }
        if (in.eof() && panelsShown.size() == 3)
            return panelsShown;
        panelsShown.clear();
    }
    test::XSession bare(screen.width, screen.height);
    bare.launch(CUBISCOPE_PROGRAM);
    Raster shot;
    if (const std::optional<MainWindowOnScreen> window = settledMainWindow(bare, &shot)) {
        // Taken once two looks in a row agree: the panels may still be drawn after the picture.
        std::vector<Raster> before;
        panelsShown = panels(shot, *window);
        for (const auto until = std::chrono::steady_clock::now() + 10s;
             panelsShown != before && std::chrono::steady_clock::now() < until;) {
            before = std::move(panelsShown);
            std::this_thread::sleep_for(100ms);
            panelsShown = panels(bare.screenshot(), *window);
        }
        if (panelsShown != before)
            panelsShown.clear();
    }
    if (panelsShown.empty())
        return panelsShown;
    fs::create_directories(kept.parent_path(), error);
    const fs::path written = kept.string() + "." + std::to_string(getpid());
    {
        std::ofstream out(written, std::ios::binary);
        out << build << '\n';
        for (const Raster &panel : panelsShown) {
            out << panel.width() << ' ' << panel.height() << '\n';
            out.write(reinterpret_cast<const char *>(panel.constBits()),
                      std::streamsize(sizeof(Rgb)) * panel.width() * panel.height());
        }
    }
    fs::rename(written, kept, error);
    return panelsShown;
}

} // namespace

namespace {

// The main window under `desktop` on a screen of `size`: it fits the work area, shows its panels
// as on a bare screen, keeps its size and picture when another program resizes it, comes back
// when moved away, opens Help & About centred, and ends with Esc and with Exit.
void expectEverythingWorks(const test::Desktop &desktop, Screen size)
{
    const std::vector<Raster> &bare = barePanels(size);
    ASSERT_FALSE(bare.empty()) << "no blank picture on a bare screen";

    test::XSession session(size.width, size.height, &desktop);
    ASSERT_TRUE(session.running()) << "Xvfb or the desktop did not start";
    const Rect workArea = session.workArea();
    // A compositing window manager (mutter) draws the pointer into the screen: it is kept in the
    // bottom-right corner, away from what is read, whenever it is not pressing.
    const auto pointerAway = [&] {
        session.xdotool({"mousemove", "--sync", std::to_string(size.width - 1),
                         std::to_string(size.height - 1)});
    };
    pointerAway();
    session.launch(CUBISCOPE_PROGRAM);
    Raster screen;
    const bool compositing = desktop.name == "mutter";
    // mutter 43 on a loaded machine now and then leaves the window's first picture unshown for
    // good: the window holds it (read from the window itself), but the screen stays black there,
    // and the program's later drawing does not show either, until mutter redraws its own frame.
    // The pointer over the close button makes it redraw, as a user's pointer would; the picture
    // must show then.
    const auto shownMainWindow = [&]() -> std::optional<MainWindowOnScreen> {
        std::optional<MainWindowOnScreen> shown =
            settledMainWindow(session, &screen, compositing ? 15s : 30s);
        if (shown || !compositing)
            return shown;
        std::cerr << "mutter showed nothing of the window: the pointer goes over its title bar\n";
        if (const std::optional<test::WindowPlace> place = session.windowPlace("^Cubiscope$")) {
            const Rect outer = place->outer();
            session.xdotool({"mousemove", "--sync",
                             std::to_string(outer.right() - place->frameTop / 2),
                             std::to_string(outer.y + place->frameTop / 2)});
            pointerAway();
        }
        return settledMainWindow(session, &screen, 15s);
    };
    const std::optional<MainWindowOnScreen> window = shownMainWindow();
    ASSERT_TRUE(window) << "the blank picture did not show";
    const std::optional<test::WindowPlace> place = session.windowPlace("^Cubiscope$");
    ASSERT_TRUE(place);

    // The whole window, frame included, takes the work area from where the window manager put
    // it, at or near its top-left corner (a border may stand just beyond it), to its bottom-right
    // corner.
    EXPECT_GT(place->frameTop, 0) << "the window manager framed nothing";
    const Rect outer = place->outer();
    const Point offset{outer.x - workArea.x, outer.y - workArea.y};
    EXPECT_TRUE(inside(workArea, place->client) && outer.right() == workArea.right() &&
                outer.bottom() == workArea.bottom() && offset.x >= -BorderTolerance &&
                offset.y >= -BorderTolerance && offset.x <= PlacementTolerance &&
                offset.y <= PlacementTolerance)
        << "outer " << outer.x << "," << outer.y << " " << outer.width << "x" << outer.height
        << " in the work area " << workArea.x << "," << workArea.y << " " << workArea.width << "x"
        << workArea.height;
    for (const Rect &control : window->controls()) {
        EXPECT_TRUE(inside(workArea, control)) << control.x << "," << control.y;
        EXPECT_TRUE(inside(window->client, control)) << control.x << "," << control.y;
    }
    // The screen is read while the server may still be drawing the window, from the top down, and
    // while the window manager may still move it a little: where the panels are is read anew with
    // each look.
    std::optional<MainWindowOnScreen> there = window;
    const auto barePanelsShown = [&](const Raster &shot) {
        const std::optional<test::WindowPlace> now = session.windowPlace("^Cubiscope$");
        if (!now)
            return false;
        there.emplace(*now);
        return panels(shot, *there) == bare;
    };
    const Raster shot = session.waitForScreen(barePanelsShown, 10s);
    const std::vector<Raster> shown = panels(shot, *there);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(test::pictureDifference(shown[i], bare[i]), "") << "panel " << i;

    // A click on a lattice cell stamps the first shape exactly on its lattice point.
    const Rect area = window->drawingArea();
    Raster expected = blankPicture(area.width, area.height);
    const Point press{75, 40};
    session.click(area.x + press.x, area.y + press.y);
    pointerAway();
    stampShape(expected, BuildShapeSprites()[0], cellAt(press.x, press.y));
    const Raster drawn =
        test::crop(session.waitForScreen(
                       [&](const Raster &shot) { return test::crop(shot, area) == expected; }, 10s),
                   area);
    EXPECT_EQ(test::pictureDifference(drawn, expected), "");

    // Another program asks the window manager to make the window smaller: once something is
    // drawn the window keeps its size, and nothing of the picture is lost.
    session.xdotool(
        {"search", "--onlyvisible", "--name", "^Cubiscope$", "windowsize", "640", "480"});
    std::optional<test::WindowPlace> after;
    for (int i = 0; i < 50 && !(after && after->client == window->client); ++i) {
        std::this_thread::sleep_for(100ms);
        after = session.windowPlace("^Cubiscope$");
    }
    ASSERT_TRUE(after);
    EXPECT_EQ(after->client.width, window->client.width);
    EXPECT_EQ(after->client.height, window->client.height);
    EXPECT_EQ(test::pictureDifference(test::crop(session.waitForScreen(
                                                     [&](const Raster &shot) {
                                                         return test::crop(shot, area) == expected;
                                                     },
                                                     10s),
                                                 area),
                                      expected),
              "")
        << "after a resize";

    // Moved away by another program: the window goes back into the work area, with every
    // control on it. (Some window managers put a window that asks for its old place a few pixels
    // further in than asked, and it then fits itself in from there.)
    session.xdotool(
        {"search", "--onlyvisible", "--name", "^Cubiscope$", "windowmove", "300", "200"});
    const auto backInside = [&] {
        after = session.windowPlace("^Cubiscope$");
        if (!after || !inside(workArea, after->outer()))
            return false;
        const MainWindowOnScreen moved(*after);
        for (const Rect &control : moved.controls())
            if (!inside(workArea, control) || !inside(after->client, control))
                return false;
        return true;
    };
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 50 && !backInside(); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(backInside()) << "after a move: outer " << describe(after);

    // Help & About, under exactly that title, centred on the work area by its whole frame. The
    // button is where the window has come back to, which need not be where it was.
    ASSERT_TRUE(after);
    const Point helpAbout = MainWindowOnScreen(*after).helpAbout();
    session.click(helpAbout.x, helpAbout.y);
    ASSERT_TRUE(session.waitForWindows("^Help & About$", 1));
    std::optional<test::WindowPlace> help;
    const auto centred = [&] {
        help = session.windowPlace("^Help & About$");
        if (!help || help->frameTop == 0)
            return false;
        const Point middle = centreOf(help->outer());
        const Point wanted = centreOf(workArea);
        return std::abs(middle.x - wanted.x) <= 1 && std::abs(middle.y - wanted.y) <= 1;
    };
    for (int i = 0; i < 100 && !centred(); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(help);
    EXPECT_TRUE(centred()) << "Help & About at " << describe(help);

    // Esc, once the main window has the keyboard again.
    const Point margin = MainWindowOnScreen(*after).onScreen({4, 4, 1, 1}).topLeft();
    session.click(margin.x, margin.y);
    ASSERT_TRUE(session.waitForWindows("^Cubiscope$", 1));
    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);

    // Exit, in a second run.
    session.launch(CUBISCOPE_PROGRAM);
    const std::optional<MainWindowOnScreen> again = shownMainWindow();
    ASSERT_TRUE(again) << "the blank picture did not show the second time";
    const Point exit = centreOf(again->inPanel(again->layout.controlPanel, again->layout.exit));
    session.click(exit.x, exit.y);
    EXPECT_EQ(session.waitForExit(10s), 0);
}

} // namespace

TEST_P(Desktops, TheWindowFitsTheWorkAreaAndEverythingWorks)
{
    const test::Desktop &desktop = test::desktops().at(std::get<0>(GetParam()));
    ASSERT_TRUE(desktop.installed()) << desktop.name << " is not installed";
    expectEverythingWorks(desktop, std::get<1>(GetParam()));
}

// mutter on X11 (GNOME's window manager) reports its frame truthfully; its frame window is a pixel
// larger on every side than what it draws, which must not count.
TEST(CompositingDesktop, MutterFramesTheWindowOnTheWorkArea)
{
    const test::Desktop mutter{"mutter", {{"mutter", "--x11", "--replace"}}, false, "", ""};
    ASSERT_TRUE(mutter.installed()) << "mutter is not installed";
    expectEverythingWorks(mutter, {1024, 768});
}

INSTANTIATE_TEST_SUITE_P(Desktops, Desktops,
                         testing::Combine(testing::Range<std::size_t>(0, test::desktops().size()),
                                          testing::Values(Screen{1024, 768}, Screen{1920, 1080})),
                         [](const testing::TestParamInfo<std::tuple<std::size_t, Screen>> &info) {
                             const Screen screen = std::get<1>(info.param);
                             return test::desktops().at(std::get<0>(info.param)).name + "_" +
                                    std::to_string(screen.width) + "x" +
                                    std::to_string(screen.height);
                         });

namespace {

// The main window has settled with its frame exactly on `free` (the desktop's free area), every
// control on it and in the client area, and the panels as a bare screen shows them.
void expectFitsWithEveryControl(test::XSession &session, const MainWindowOnScreen &window,
                                Rect free)
{
    const std::optional<test::WindowPlace> place = session.windowPlace("^Cubiscope$");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->outer(), free)
        << "outer " << describe(place->outer()) << ", free area " << describe(free);
    for (const Rect &control : window.controls()) {
        EXPECT_TRUE(inside(free, control)) << describe(control);
        EXPECT_TRUE(inside(window.client, control)) << describe(control);
    }
    const std::vector<Raster> &bare = barePanels({1024, 768});
    ASSERT_FALSE(bare.empty()) << "no blank picture on a bare screen";
    const std::vector<Raster> shown =
        panels(session.waitForScreen(
                   [&](const Raster &shot) { return panels(shot, window) == bare; }, 10s),
               window);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(test::pictureDifference(shown[i], bare[i]), "") << "panel " << i;
}

// Where a cube stamped at `press` of the drawing area shows, on the picture the drawing area
// shows (as much of it as fits).
Raster pictureWithCube(Rect area, int pictureWidth, int pictureHeight, Point press)
{
    Raster picture = blankPicture(pictureWidth, pictureHeight);
    stampShape(picture, BuildShapeSprites()[0], cellAt(press.x, press.y));
    return test::crop(picture, {0, 0, area.width, area.height});
}

// Where the sessions that keep a picture stamp their cube, in the drawing area.
constexpr Point CubeAt{75, 40};

// Starts the program on a bare session and stamps a cube at CubeAt: the drawing area it drew it
// in, or none where the blank picture did not show.
std::optional<Rect> drawACubeOnABareScreen(test::XSession &session)
{
    session.launch(CUBISCOPE_PROGRAM);
    const std::optional<MainWindowOnScreen> bare = settledMainWindow(session);
    if (!bare)
        return std::nullopt;
    const Rect area = bare->drawingArea();
    session.click(area.x + CubeAt.x, area.y + CubeAt.y);
    const Raster drawn = pictureWithCube(area, area.width, area.height, CubeAt);
    session.waitForScreen([&](const Raster &shot) { return test::crop(shot, area) == drawn; }, 10s);
    return area;
}

// The picture drawn in `bareArea` is kept at its size: the drawing area of `window` shows as much
// of it as fits.
void expectTheCubeKept(test::XSession &session, const MainWindowOnScreen &window, Rect bareArea)
{
    const Rect area = window.drawingArea();
    const Raster expected = pictureWithCube(area, bareArea.width, bareArea.height, CubeAt);
    const Raster shown =
        test::crop(session.waitForScreen(
                       [&](const Raster &shot) { return test::crop(shot, area) == expected; }, 10s),
                   area);
    EXPECT_EQ(test::pictureDifference(shown, expected), "");
}

} // namespace

// Two monitors side by side, one 1280 x 1024, one 1024 x 768 beside it, with IceWM's task bar
// along the bottom of the primary one: the work area spans both monitors, and the main window
// takes the primary monitor's part of it.
class TwoMonitors : public testing::TestWithParam<bool> {};

TEST_P(TwoMonitors, TheWindowTakesThePrimaryMonitorAboveTheTaskBar)
{
    // IceWM 3.7 takes its monitors from RandR's outputs, and Xvfb has one; told not to, it takes
    // them from Xinerama, which the server makes from the RandR monitors set here.
    test::Desktop icewm = test::desktop("icewm");
    icewm.prepare = "mkdir -p \"$HOME/.icewm\" && echo XRRDisable=1 > \"$HOME/.icewm/preferences\"";
    ASSERT_TRUE(icewm.installed() && test::runCommand({"sh", "-c", "command -v xrandr"}) == 0)
        << "icewm or xrandr is not installed";
    const bool primaryLeft = GetParam();
    const Rect left{0, 0, 1280, 1024};
    const Rect right{1280, 0, 1024, 768};
    const Rect primary = primaryLeft ? left : right;
    test::XSession session(2304, 1024);
    ASSERT_TRUE(session.running());
    ASSERT_TRUE(session.setMonitors({{left, primaryLeft}, {right, !primaryLeft}}))
        << "the server took no monitors";
    ASSERT_TRUE(session.startDesktop(icewm));
    // IceWM sees both monitors: its task bar spans the primary one alone.
    const std::optional<test::WindowPlace> taskBar = session.windowPlace("^TaskBar$");
    ASSERT_TRUE(taskBar && taskBar->client.x == primary.x && taskBar->client.width == primary.width)
        << "IceWM's task bar does not span the primary monitor";
    // The task bar stands along the primary monitor's bottom; the work area, one rectangle for
    // the whole screen, ends above it on both monitors, once IceWM has set it for the task bar.
    Rect workArea = session.workArea();
    for (int i = 0; i < 100 && workArea.bottom() >= primary.bottom(); ++i) {
        std::this_thread::sleep_for(100ms);
        workArea = session.workArea();
    }
    ASSERT_EQ(workArea.width, 2304);
    ASSERT_LT(workArea.bottom(), primary.bottom());
    const Rect free = primary.intersected(workArea);

    session.launch(CUBISCOPE_PROGRAM);
    Raster screen;
    const std::optional<MainWindowOnScreen> window = settledMainWindow(session, &screen);
    ASSERT_TRUE(window) << "the blank picture did not show";
    expectFitsWithEveryControl(session, *window, free);

    // Help & About opens centred on the same free area.
    const Point helpAbout =
        centreOf(window->inPanel(window->layout.controlPanel, window->layout.helpAbout));
    session.click(helpAbout.x, helpAbout.y);
    ASSERT_TRUE(session.waitForWindows("^Help & About$", 1));
    std::optional<test::WindowPlace> help;
    for (int i = 0; i < 100; ++i) {
        help = session.windowPlace("^Help & About$");
        if (help && help->frameTop > 0 &&
            std::abs(centreOf(help->outer()).x - centreOf(free).x) <= 1 &&
            std::abs(centreOf(help->outer()).y - centreOf(free).y) <= 1)
            break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(help);
    const Point middle = centreOf(help->outer());
    EXPECT_LE(std::abs(middle.x - centreOf(free).x), 1) << describe(help->outer());
    EXPECT_LE(std::abs(middle.y - centreOf(free).y), 1) << describe(help->outer());
}

INSTANTIATE_TEST_SUITE_P(Desktops, TwoMonitors, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "PrimaryLeft" : "PrimaryRight");
                         });

// A scale factor of 2 under a window manager, whose frame and positions are device pixels: the
// window settles within a few moves, its frame on the work area to the device pixel, and shows
// the blank picture in sharp blocks.
class ScaledDesktops : public testing::TestWithParam<const char *> {};

TEST_P(ScaledDesktops, TheWindowSettlesOnTheWorkArea)
{
    const test::Desktop &desktop = test::desktop(GetParam());
    ASSERT_TRUE(desktop.installed()) << desktop.name << " is not installed";
    constexpr int Scale = 2;
    test::XSession session(1920, 1080, &desktop);
    ASSERT_TRUE(session.running()) << "Xvfb or the desktop did not start";
    const Rect workArea = session.workArea();
    session.launch(CUBISCOPE_PROGRAM, {"QT_SCALE_FACTOR=2"});

    // Where the client area stood, every 100 ms for 4 s from when the window first shows.
    std::optional<test::WindowPlace> place;
    for (int i = 0; i < 300 && !place; ++i) {
        std::this_thread::sleep_for(100ms);
        place = session.windowPlace("^Cubiscope$");
    }
    ASSERT_TRUE(place) << "no window";
    int moves = 0;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(100ms);
        const std::optional<test::WindowPlace> now = session.windowPlace("^Cubiscope$");
        if (now && now->client.topLeft() != place->client.topLeft())
            ++moves;
        if (now)
            place = now;
    }
    EXPECT_LE(moves, 3);
    const Rect outer = place->outer();
    EXPECT_TRUE(inside(workArea, outer)) << describe(outer) << " in " << describe(workArea);
    // From the work area's corner; the client area is a whole number of logical pixels, so the
    // window falls short of the right and bottom edges by what the space inside the frame has
    // over them.
    EXPECT_EQ(outer.x, workArea.x) << describe(outer);
    EXPECT_EQ(outer.y, workArea.y) << describe(outer);
    EXPECT_EQ(workArea.right() - outer.right(),
              (workArea.width - place->frameLeft - place->frameRight) % Scale)
        << describe(outer);
    EXPECT_EQ(workArea.bottom() - outer.bottom(),
              (workArea.height - place->frameTop - place->frameBottom) % Scale)
        << describe(outer);

    // The layout for that client size in logical pixels, the frame counting whole logical
    // pixels: the drawing area shows the blank picture, each pixel a 2 x 2 block.
    const Units units{{0, 0}, Scale};
    const int frameWidth = units.logicalCeil(place->frameLeft + place->frameRight);
    const int frameHeight = units.logicalCeil(place->frameTop + place->frameBottom);
    const LayoutSize size =
        layoutSize(units.logicalFloor(place->client.width) + frameWidth,
                   units.logicalFloor(place->client.height) + frameHeight, frameWidth, frameHeight);
    const MainLayout layout = mainLayout(size.width, size.height);
    const Rect area = units.toDevice(layout.image).translated(place->client.topLeft());
    const Raster blank = blankPicture(layout.image.width, layout.image.height);
    Raster expected(area.width, area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            expected.setPixel(x, y, blank.pixel(x / Scale, y / Scale));
    const Raster shown =
        test::crop(session.waitForScreen(
                       [&](const Raster &shot) { return test::crop(shot, area) == expected; }, 10s),
                   area);
    EXPECT_EQ(test::pictureDifference(shown, expected), "");
    const Rect exit = units.toDevice(layout.exit.translated(layout.controlPanel.topLeft()))
                          .translated(place->client.topLeft());
    const Point exitOnScreen{exit.x + exit.width / 2, exit.y + exit.height / 2};
    EXPECT_TRUE(test::contains(workArea, exitOnScreen));
    session.click(exitOnScreen.x, exitOnScreen.y);
    EXPECT_EQ(session.waitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScaledDesktops, testing::Values("openbox", "icewm", "cwm"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

// The window manager starts after the program, which first fills the bare screen and has a
// cube drawn: the window moves and shrinks into the free area, below the title bar the window
// manager now draws, and keeps the picture.
class LateDesktops : public testing::TestWithParam<const char *> {};

TEST_P(LateDesktops, TheWindowMovesIntoTheFreeAreaAndKeepsThePicture)
{
    const test::Desktop &desktop = test::desktop(GetParam());
    ASSERT_TRUE(desktop.installed()) << desktop.name << " is not installed";
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running());
    const std::optional<Rect> bareArea = drawACubeOnABareScreen(session);
    ASSERT_TRUE(bareArea) << "the blank picture did not show";

    ASSERT_TRUE(session.startDesktop(desktop));
    const Rect workArea = session.workArea();
    std::optional<MainWindowOnScreen> window;
    std::optional<test::WindowPlace> place;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(100ms);
        place = session.windowPlace("^Cubiscope$");
        if (place && place->frameTop > 0 && place->outer() == workArea)
            break;
    }
    ASSERT_TRUE(place);
    window.emplace(*place);
    expectFitsWithEveryControl(session, *window, workArea);
    expectTheCubeKept(session, *window, *bareArea);
}

INSTANTIATE_TEST_SUITE_P(Desktops, LateDesktops, testing::Values("openbox", "icewm"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

// i3, a tiling window manager that sets no work area, with its bar along the bottom: the window
// takes the screen above the bar. Tiled after something is drawn and then made shorter by a
// second window, it lays its panels out for the size it is given and shows the top of the
// picture; with the room back, it shows the whole picture again.
TEST(TilingDesktop, TheWindowLeavesTheBarFreeAndKeepsThePictureWhenTiled)
{
    const test::Desktop &i3 = test::desktop("i3");
    ASSERT_TRUE(i3.installed() &&
                test::runCommand({"sh", "-c", "command -v i3-msg && command -v xmessage"}) == 0)
        << "i3 or xmessage is not installed";
    test::XSession session(1024, 768, &i3);
    ASSERT_TRUE(session.running()) << "Xvfb or i3 did not start";
    const std::optional<test::WindowPlace> bar = session.windowPlace("^i3bar");
    ASSERT_TRUE(bar) << "no bar";
    const Rect free{0, 0, 1024, bar->outer().y};
    ASSERT_LT(free.height, 768);

    session.launch(CUBISCOPE_PROGRAM);
    Raster screen;
    const std::optional<MainWindowOnScreen> window = settledMainWindow(session, &screen);
    ASSERT_TRUE(window) << "the blank picture did not show";
    expectFitsWithEveryControl(session, *window, free);

    const Point press{75, 40};
    const Rect fullArea = window->drawingArea();
    session.click(fullArea.x + press.x, fullArea.y + press.y);
    const Raster whole = pictureWithCube(fullArea, fullArea.width, fullArea.height, press);
    session.waitForScreen([&](const Raster &shot) { return test::crop(shot, fullArea) == whole; },
                          10s);

    const std::vector<std::string> display = {"DISPLAY=" + session.display()};
    test::runCommand({"i3-msg", "[title=\"^Cubiscope$\"] floating disable, split v"}, display);
    const pid_t other = test::startProcess({"xmessage", "a second window"}, display);
    std::optional<test::WindowPlace> tiled;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(100ms);
        tiled = session.windowPlace("^Cubiscope$");
        if (tiled && tiled->client.height < window->client.height / 2 + 20)
            break;
    }
    ASSERT_TRUE(tiled);
    ASSERT_LT(tiled->client.height, window->client.height) << "i3 did not make the window shorter";
    // Laid out for the shorter window: every control in it, on the free area.
    const MainWindowOnScreen shorter(*tiled);
    for (const Rect &control : shorter.controls()) {
        EXPECT_TRUE(inside(free, control)) << describe(control);
        EXPECT_TRUE(inside(shorter.client, control)) << describe(control);
    }
    const Rect shortArea = shorter.drawingArea();
    const Raster top = pictureWithCube(shortArea, fullArea.width, fullArea.height, press);
    EXPECT_EQ(test::pictureDifference(test::crop(session.waitForScreen(
                                                     [&](const Raster &shot) {
                                                         return test::crop(shot, shortArea) == top;
                                                     },
                                                     10s),
                                                 shortArea),
                                      top),
              "")
        << "the top of the picture, tiled";

    // The second window gone, the whole picture shows again.
    test::stopProcess(other);
    const Raster back = test::crop(
        session.waitForScreen(
            [&](const Raster &shot) { return test::crop(shot, fullArea) == whole; }, 10s),
        fullArea);
    EXPECT_EQ(test::pictureDifference(back, whole), "") << "the whole picture, back";
}

namespace {

// The window manager that runs now, by the window it names itself on; empty without one.
std::string windowManagerOf(test::XSession &session)
{
    const std::string check = session.command({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return check.find("window id") == std::string::npos ? std::string() : check;
}

// What i3's bar and the docks leave free above them, the screen down to the highest of them, once
// they are all there and stand still (i3 moves its bar up when a dock comes, and starts a new bar
// when it is replaced); none where they do not.
std::optional<Rect> freeAboveDocks(test::XSession &session, const std::vector<std::string> &docks)
{
    std::optional<Rect> before;
    for (int i = 0; i < 50; ++i) {
        std::optional<Rect> free = Rect{0, 0, 1024, 768};
        for (const std::string &dock : docks) {
            const std::optional<test::WindowPlace> place = session.windowPlace(dock);
            if (!place)
                free.reset();
            else if (free)
                free->height = std::min(free->height, place->outer().y);
        }
        if (free && free == before)
            return free;
        before = free;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

// Waits until the main window, frame included, stands exactly on `free`.
std::optional<test::WindowPlace> waitUntilOn(test::XSession &session, Rect free)
{
    std::optional<test::WindowPlace> place;
    for (int i = 0; i < 100; ++i) {
        place = session.windowPlace("^Cubiscope$");
        if (place && place->frameTop > 0 && place->outer() == free)
            break;
        std::this_thread::sleep_for(100ms);
    }
    return place;
}

} // namespace

// i3 starts after the program, a dock (tint2) is added along the bottom beside i3's bar, i3 is
// replaced by a new i3, and the dock keeps more: after each change the window, frame included,
// takes exactly what the bar and the docks leave free, with every control on it, and keeps the
// picture drawn at the start.
TEST(TilingDesktop, TheWindowFollowsI3StartingLateADockAndAReplacement)
{
    const test::Desktop &i3 = test::desktop("i3");
    const test::Desktop tint2{"tint2", {{"tint2"}}, false, "", ""};
    ASSERT_TRUE(i3.installed() && tint2.installed()) << "i3 or tint2 is not installed";
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running());
    const std::optional<Rect> bareArea = drawACubeOnABareScreen(session);
    ASSERT_TRUE(bareArea) << "the blank picture did not show";

    const auto expectFitsAndKeepsThePicture = [&](Rect free, const char *after) {
        SCOPED_TRACE(after);
        const std::optional<test::WindowPlace> place = waitUntilOn(session, free);
        ASSERT_TRUE(place) << "no window";
        const MainWindowOnScreen window(*place);
        expectFitsWithEveryControl(session, window, free);
        expectTheCubeKept(session, window, *bareArea);
    };

    ASSERT_TRUE(session.startDesktop(i3)) << "i3 did not start";
    const std::optional<Rect> belowBar = freeAboveDocks(session, {"^i3bar"});
    ASSERT_TRUE(belowBar && belowBar->height < 768) << "no bar";
    expectFitsAndKeepsThePicture(*belowBar, "i3 started late");

    // The dock and the new i3 run with settings of their own, and end with the test.
    struct Beside {
        std::string home;
        std::vector<pid_t> started;
        ~Beside()
        {
            for (auto pid = started.rbegin(); pid != started.rend(); ++pid)
                test::stopProcess(*pid);
            std::filesystem::remove_all(home);
        }
    } beside;
    char folder[] = "/tmp/cubiscope-beside-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    beside.home = folder;
    const std::vector<std::string> environment{
        "DISPLAY=" + session.display(), "HOME=" + beside.home, "XDG_CONFIG_HOME=" + beside.home};
    ASSERT_EQ(
        test::runCommand({"sh", "-c", "mkdir -p \"$HOME/i3\" && cp /etc/i3/config \"$HOME/i3/\""},
                         environment),
        0);

    // The dock takes its place at the bottom edge and i3 puts its bar above it.
    beside.started.push_back(test::startProcess(tint2.commands.front(), environment));
    std::optional<Rect> belowDocks;
    for (int i = 0; i < 20 && !(belowDocks && belowDocks->height < belowBar->height); ++i)
        belowDocks = freeAboveDocks(session, {"^i3bar", "^tint2$"});
    ASSERT_TRUE(belowDocks && belowDocks->height < belowBar->height) << "the dock took no room";
    expectFitsAndKeepsThePicture(*belowDocks, "a dock added");

    // A new i3 takes over from the first, and frames the window anew.
    const std::string first = windowManagerOf(session);
    beside.started.push_back(test::startProcess({"i3", "--replace"}, environment));
    for (int i = 0; i < 100 && windowManagerOf(session) == first; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_NE(windowManagerOf(session), first) << "i3 was not replaced";
    const std::optional<Rect> afterReplacing = freeAboveDocks(session, {"^i3bar", "^tint2$"});
    ASSERT_TRUE(afterReplacing) << "no bar or no dock";
    expectFitsAndKeepsThePicture(*afterReplacing, "i3 replaced");

    // The dock keeps more of the bottom edge than before (as a panel made taller does), and
    // tells only through its struts: the window makes room.
    std::string dock = session.command({"xdotool", "search", "--name", "^tint2$"});
    dock = dock.substr(0, dock.find('\n'));
    ASSERT_FALSE(dock.empty()) << "no dock window";
    constexpr int Kept = 200;
    ASSERT_TRUE(session
                    .command({"xprop", "-id", dock, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                              "_NET_WM_STRUT_PARTIAL",
                              "0,0,0," + std::to_string(Kept) + ",0,0,0,0,0,0,0,1023"})
                    .empty());
    ASSERT_TRUE(session
                    .command({"xprop", "-id", dock, "-f", "_NET_WM_STRUT", "32c", "-set",
                              "_NET_WM_STRUT", "0,0,0," + std::to_string(Kept)})
                    .empty());
    expectFitsAndKeepsThePicture({0, 0, 1024, 768 - Kept}, "the dock keeps more");
}

namespace {

// Where dwm's bar stands, from the window of that class that spans the screen's width: the rows
// it keeps at the top; none before it shows.
std::optional<Rect> dwmBar(test::XSession &session)
{
    std::istringstream windows(
        session.command({"xdotool", "search", "--onlyvisible", "--class", "^dwm$"}));
    for (std::string window; std::getline(windows, window);) {
        std::istringstream shell(
            session.command({"xdotool", "getwindowgeometry", "--shell", window}));
        std::map<std::string, int> value;
        for (std::string line; std::getline(shell, line);)
            if (const auto equals = line.find('='); equals != std::string::npos)
                value[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        if (value["WIDTH"] == 1024)
            return Rect{value["X"], value["Y"], value["WIDTH"], value["HEIGHT"]};
    }
    return std::nullopt;
}

} // namespace

// dwm draws its bar along the top in a window that it does not manage and for which it keeps no
// strut, and publishes no work area. The window takes the screen below the bar, frame (a border
// round the client) included; with the bar hidden (Alt+B) the whole screen, and with the bar
// back, the screen below it again.
TEST(TilingDesktop, TheWindowLeavesDwmsBarFree)
{
    const test::Desktop dwm{"dwm", {{"dwm"}}, true, "", "dwm"};
    ASSERT_TRUE(dwm.installed()) << "dwm is not installed";
    test::XSession session(1024, 768, &dwm);
    ASSERT_TRUE(session.running()) << "Xvfb or dwm did not start";
    std::optional<Rect> bar;
    for (int i = 0; i < 100 && !(bar = dwmBar(session)); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(bar && bar->y == 0 && bar->height > 0) << "no bar along the top";
    const Rect belowBar{0, bar->height, 1024, 768 - bar->height};

    session.launch(CUBISCOPE_PROGRAM);
    Raster screen;
    ASSERT_TRUE(settledMainWindow(session, &screen)) << "the blank picture did not show";
    const auto expectOn = [&](Rect free, const char *when) {
        SCOPED_TRACE(when);
        const std::optional<test::WindowPlace> place = waitUntilOn(session, free);
        ASSERT_TRUE(place) << "no window";
        expectFitsWithEveryControl(session, MainWindowOnScreen(*place), free);
    };
    expectOn(belowBar, "at the start");
    session.key("alt+b");
    expectOn({0, 0, 1024, 768}, "the bar hidden");
    session.key("alt+b");
    expectOn(belowBar, "the bar back");
}
