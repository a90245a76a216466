// The program under real window managers, which frame its windows and may keep part of the screen
// for a task bar: the main window, frame included, must take exactly what the desktop leaves
// free, every control must show as it does on a bare screen, clicks must land on their cells,
// Help & About must open centred, and Esc and Exit must end the program.
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "support/PictureText.h"
#include "support/ScreenPlaces.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <thread>
#include <tuple>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

bool inside(Rect outer, Rect r)
{
    return r.intersected(outer) == r;
}

// Where the main window's parts stand on the screen, from where its client area is and the frame
// round it, by the layout the program makes for that.
struct MainWindowOnScreen {
    explicit MainWindowOnScreen(const test::WindowPlace &place)
        : client(place.client), layout([&] {
              const Rect outer = place.outer();
              const LayoutSize size =
                  layoutSize(outer.width, outer.height, place.frameLeft + place.frameRight,
                             place.frameTop + place.frameBottom);
              return mainLayout(size.width, size.height);
          }())
    {}

    Rect onScreen(Rect inClient) const { return inClient.translated(client.topLeft()); }
    Rect inPanel(Rect panel, Rect button) const
    {
        return onScreen(button.translated(panel.topLeft()));
    }
    Rect drawingArea() const { return onScreen(layout.image); }

    // Every panel and every push button, on the screen.
    std::vector<Rect> controls() const
    {
        return {onScreen(layout.buttonPanel),
                onScreen(layout.erasePanel),
                onScreen(layout.controlPanel),
                inPanel(layout.erasePanel, layout.clearImage),
                inPanel(layout.erasePanel, layout.eraseCube),
                inPanel(layout.controlPanel, layout.saveImage),
                inPanel(layout.controlPanel, layout.helpAbout),
                inPanel(layout.controlPanel, layout.exit)};
    }

    Rect client;
    MainLayout layout;
};

// The three panels as the screen shows them.
std::vector<Raster> panels(const Raster &screen, const MainWindowOnScreen &window)
{
    return {test::crop(screen, window.onScreen(window.layout.buttonPanel)),
            test::crop(screen, window.onScreen(window.layout.erasePanel)),
            test::crop(screen, window.onScreen(window.layout.controlPanel))};
}

Point centreOf(Rect r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Waits until the main window has settled where the window manager put it, at a size that no
// longer changes, and shows the blank picture in its drawing area.
std::optional<MainWindowOnScreen> settledMainWindow(test::XSession &session, Raster &screen)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::optional<test::WindowPlace> before;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<test::WindowPlace> place = session.windowPlace("^Cubiscope$");
        if (place && before && place->client == before->client &&
            place->outer() == before->outer()) {
            const MainWindowOnScreen window(*place);
            const Rect area = window.drawingArea();
            screen = session.screenshot();
            if (test::crop(screen, area) == blankPicture(area.width, area.height) &&
                session.windowPlace("^Cubiscope$")->client == place->client)
                return window;
        }
        before = place;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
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

// The panels as a bare screen of this size shows them, made once for each size.
const std::vector<Raster> &barePanels(Screen screen)
{
    static std::map<std::pair<int, int>, std::vector<Raster>> made;
    std::vector<Raster> &panelsShown = made[{screen.width, screen.height}];
    if (panelsShown.empty()) {
        test::XSession bare(screen.width, screen.height);
        bare.launch(CUBISCOPE_PROGRAM);
        Raster shot;
        if (const std::optional<MainWindowOnScreen> window = settledMainWindow(bare, shot))
            panelsShown = panels(shot, *window);
    }
    return panelsShown;
}

} // namespace

TEST_P(Desktops, TheWindowFitsTheWorkAreaAndEverythingWorks)
{
    const test::Desktop &desktop = test::desktops().at(std::get<0>(GetParam()));
    const Screen size = std::get<1>(GetParam());
    if (!desktop.installed())
        GTEST_SKIP() << desktop.name << " is not installed";
    const std::vector<Raster> &bare = barePanels(size);
    ASSERT_FALSE(bare.empty()) << "no blank picture on a bare screen";

    test::XSession session(size.width, size.height, &desktop);
    ASSERT_TRUE(session.running()) << "Xvfb or the desktop did not start";
    const Rect workArea = session.workArea();
    session.launch(CUBISCOPE_PROGRAM);
    Raster screen;
    const std::optional<MainWindowOnScreen> window = settledMainWindow(session, screen);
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
    // The screen is read while the server may still be drawing the window, from the top down.
    const std::vector<Raster> shown =
        panels(session.waitForScreen(
                   [&](const Raster &shot) { return panels(shot, *window) == bare; }, 10s),
               *window);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(test::pictureDifference(shown[i], bare[i]), "") << "panel " << i;

    // A click on a lattice cell stamps the first shape exactly on its lattice point.
    const Rect area = window->drawingArea();
    Raster expected = blankPicture(area.width, area.height);
    const Point press{75, 40};
    session.click(area.x + press.x, area.y + press.y);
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

    // Help & About, under exactly that title, centred on the work area by its whole frame.
    const Point helpAbout =
        centreOf(window->inPanel(window->layout.controlPanel, window->layout.helpAbout));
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
    EXPECT_TRUE(centred()) << "Help & About at " << help->outer().x << "," << help->outer().y << " "
                           << help->outer().width << "x" << help->outer().height;

    // Esc, once the main window has the keyboard again.
    const Point margin = window->onScreen({4, 4, 1, 1}).topLeft();
    session.click(margin.x, margin.y);
    ASSERT_TRUE(session.waitForWindows("^Cubiscope$", 1));
    session.key("Escape");
    EXPECT_EQ(session.waitForExit(10s), 0);

    // Exit, in a second run.
    session.launch(CUBISCOPE_PROGRAM);
    const std::optional<MainWindowOnScreen> again = settledMainWindow(session, screen);
    ASSERT_TRUE(again) << "the blank picture did not show the second time";
    const Point exit = centreOf(again->inPanel(again->layout.controlPanel, again->layout.exit));
    session.click(exit.x, exit.y);
    EXPECT_EQ(session.waitForExit(10s), 0);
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
