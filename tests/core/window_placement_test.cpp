#include "core/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace cubiscope;

namespace {

// A desktop of one monitor at the origin, as wide and high as the screen.
DesktopReport oneMonitor(int width, int height)
{
    return {{0, 0, width, height}, {0, 0, width, height}, 1, std::nullopt, {}, 1, false};
}

DesktopReport withWorkArea(DesktopReport desktop, Rect workArea)
{
    desktop.workArea = workArea;
    return desktop;
}

DesktopReport scaled(DesktopReport desktop, int scale)
{
    desktop.scale = scale;
    return desktop;
}

// A window server on which windows may stand between logical pixels.
DesktopReport inDevicePixels(DesktopReport desktop)
{
    desktop.placesInDevicePixels = true;
    return desktop;
}

constexpr Margins NoFrame{};
constexpr Margins Openbox{1, 20, 1, 1};
constexpr Margins IceWm{5, 24, 5, 5};
constexpr Margins I3Floating{2, 18, 2, 2}; // read from the frame window: i3 reports none

// A task bar 26 pixels high along the bottom of a monitor.
Strut taskBar(Rect monitor)
{
    return {Strut::Bottom, {monitor.x, monitor.bottom() - 26, monitor.width, 26}};
}

} // namespace

// Each row is what a desktop reports, and where the main window is to go: its client area in
// logical pixels and the size that the layout formulas take. Every row is then reported back as
// the window manager having put the window exactly there, and must ask for nothing else: a
// window that is where it belongs never moves again.
TEST(WindowPlacement, TakesTheFreeAreaOfThePrimaryMonitorFromWhatTheDesktopReports)
{
    const Rect screen{0, 0, 2304, 1024};
    const Rect left{0, 0, 1280, 1024};
    DesktopReport twoMonitors{screen, left, 2, Rect{0, 0, 2304, 998}, {taskBar(left)}, 1, false};
    // IceWM's own task bar keeps its part of the work area without a strut.
    DesktopReport ownTaskBar{screen, left, 2, Rect{0, 0, 2304, 998}, {}, 1, false};
    // The primary monitor on the right, beside one of 1024 x 768 whose bottom has a panel of 30
    // pixels: the panel's strut cuts the work area short on both monitors, but only that monitor
    // loses any room.
    const Rect primaryRightMonitor{1024, 0, 1280, 1024};
    DesktopReport primaryRight{screen, primaryRightMonitor, 2, Rect{0, 0, 2304, 738}, {}, 1, false};
    primaryRight.struts = {taskBar(primaryRightMonitor), {Strut::Bottom, {0, 738, 1024, 286}}};
    // i3 sets no work area: only its bar's strut tells what it keeps.
    DesktopReport i3 = oneMonitor(1024, 768);
    i3.struts = {{Strut::Bottom, {0, 748, 1024, 20}}};
    const DesktopReport wayland{
        {0, 0, 1024, 768}, {0, 0, 1024, 768}, 1, Rect{0, 0, 1024, 736}, {}, 1, true};

    struct Case {
        const char *name;
        DesktopReport desktop;
        WindowReport window;
        Rect client;
        LayoutSize layout;
    };
    // clang-format off
    const Case cases[] = {
        // No window manager, no panel: the worked examples of the layout, to the pixel.
        {"bare 1024 x 768", oneMonitor(1024, 768), {}, {0, 0, 1024, 768}, {1024, 768}},
        {"bare 800 x 600", oneMonitor(800, 600), {NoFrame, Point{0, 0}}, {0, 0, 800, 600}, {800, 600}},
        {"bare, second monitor to the right", DesktopReport{screen, left, 2, {}, {}, 1, false}, {}, {0, 0, 1280, 1024}, {1280, 1024}},
        // Frames: the outer size is the work area; frames thicker than 6 x 25 keep the margins.
        {"openbox", oneMonitor(1024, 768), {Openbox, Point{1, 20}}, {1, 20, 1022, 747}, {1024, 768}},
        {"icewm and its task bar", withWorkArea(oneMonitor(1024, 768), {0, 0, 1024, 742}), {IceWm, Point{5, 24}}, {5, 24, 1014, 713}, {1020, 738}},
        {"frame not yet known, before showing", withWorkArea(oneMonitor(1024, 768), {0, 0, 1024, 742}), {}, {0, 0, 1024, 742}, {1024, 742}},
        {"xfwm4 puts the client 5 pixels further in than its frame says", oneMonitor(1024, 768), {Margins{0, 24, 0, 0}, Point{5, 29}}, {5, 29, 1019, 739}, {1019, 763}},
        // Two monitors: the work area spans both, the task bar's strut tells the primary's part.
        {"two monitors, primary on the left", twoMonitors, {IceWm, Point{5, 24}}, {5, 24, 1270, 969}, {1276, 994}},
        {"two monitors, the window manager's own task bar", ownTaskBar, {IceWm, Point{5, 24}}, {5, 24, 1270, 969}, {1276, 994}},
        {"two monitors, primary on the right", primaryRight, {IceWm, Point{1029, 24}}, {1029, 24, 1270, 969}, {1276, 994}},
        // A scale factor: the client area a whole number of logical pixels, on their grid where
        // windows stand only there, else right inside the frame.
        {"openbox at scale 2, before showing", scaled(oneMonitor(1920, 1080), 2), {Openbox, std::nullopt}, {2, 20, 1916, 1058}, {959, 540}},
        {"openbox at scale 2, shown", scaled(oneMonitor(1920, 1080), 2), {Openbox, Point{2, 20}}, {2, 20, 1916, 1058}, {959, 540}},
        {"icewm at scale 2", scaled(withWorkArea(oneMonitor(1920, 1080), {0, 0, 1920, 1054}), 2), {IceWm, Point{6, 24}}, {6, 24, 1908, 1024}, {959, 527}},
        {"scale 2, second monitor to the right", scaled(twoMonitors, 2), {IceWm, Point{6, 24}}, {6, 24, 1268, 968}, {639, 499}},
        {"openbox at scale 2, placed in device pixels", inDevicePixels(scaled(oneMonitor(1920, 1080), 2)), {Openbox, Point{1, 20}}, {1, 20, 1918, 1058}, {960, 540}},
        {"a border of 1 at scale 2, placed in device pixels", inDevicePixels(scaled(oneMonitor(1920, 1080), 2)), {Margins{1, 1, 1, 1}, Point{1, 1}}, {1, 1, 1918, 1078}, {960, 540}},
        {"a border of 1 at scale 3, a bar of 19, placed in device pixels", inDevicePixels(scaled(withWorkArea(oneMonitor(1920, 1080), {0, 19, 1920, 1061}), 3)), {Margins{1, 1, 1, 1}, Point{1, 20}}, {1, 20, 1917, 1059}, {640, 354}},
        // A window manager that starts after the program finds the client at the corner, its
        // title bar above the screen: the window moves down into the free area.
        {"openbox started late", oneMonitor(1024, 768), {Openbox, Point{0, 0}}, {1, 20, 1022, 747}, {1024, 768}},
        {"icewm started late", withWorkArea(oneMonitor(1024, 768), {0, 0, 1024, 742}), {IceWm, Point{0, 0}}, {5, 24, 1014, 713}, {1020, 738}},
        // A tiling window manager without a work area: the bar's strut.
        {"i3 and its bar", i3, {I3Floating, Point{2, 18}}, {2, 18, 1020, 728}, {1024, 748}},
        {"i3 before its bar is there", oneMonitor(1024, 768), {I3Floating, Point{2, 18}}, {2, 18, 1020, 748}, {1024, 768}},
        // The frame learnt after a first layout: the client size may stay, the layout may not.
        {"frame not known, window shown", oneMonitor(1024, 768), {std::nullopt, Point{4, 29}}, {4, 29, 1020, 739}, {1020, 739}},
        {"the same window once its frame is known", oneMonitor(1024, 768), {Margins{4, 29, 4, 4}, Point{4, 29}}, {4, 29, 1016, 735}, {1022, 760}},
        // Moved away by the user or another program: back to the corner.
        {"moved far from the corner", withWorkArea(oneMonitor(1024, 768), {0, 0, 1024, 742}), {IceWm, Point{305, 224}}, {5, 24, 1014, 713}, {1020, 738}},
        {"moved over a top panel", withWorkArea(oneMonitor(1024, 768), {0, 27, 1024, 741}), {Openbox, Point{1, 2}}, {1, 47, 1022, 720}, {1024, 741}},
        // The compositor places windows: maximised, the free area only a first guess.
        {"wayland", wayland, {}, {0, 0, 1024, 736}, {1024, 736}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WindowTarget target = placeWindow(c.desktop, c.window);
        EXPECT_EQ(target.client, c.client);
        EXPECT_EQ(target.layout, c.layout);
        EXPECT_EQ(target.maximised, c.desktop.compositorPlaces);
        if (target.maximised)
            continue;
        // The window, frame included, never reaches beyond the free area, and falls short of
        // any of its edges by less than a logical pixel; where it can stand anywhere, of none on
        // the left and at the top.
        const Margins frame = c.window.frame.value_or(Margins{});
        const Rect client = target.client;
        const Rect outer{client.x - frame.left, client.y - frame.top,
                         client.width + frame.left + frame.right,
                         client.height + frame.top + frame.bottom};
        EXPECT_EQ(outer.intersected(target.area), outer);
        const int scale = c.desktop.scale;
        EXPECT_LT(outer.x - target.area.x, c.desktop.placesInDevicePixels ? 1 : scale);
        EXPECT_LT(outer.y - target.area.y, c.desktop.placesInDevicePixels ? 1 : scale);
        EXPECT_EQ(client.width % scale, 0);
        EXPECT_EQ(client.height % scale, 0);
        EXPECT_LT(target.area.right() - outer.right(), scale);
        EXPECT_LT(target.area.bottom() - outer.bottom(), scale);
        // Where it belongs, it stays.
        EXPECT_EQ(placeWindow(c.desktop, {frame, client.topLeft()}).client, target.client);
    }
}

TEST(WindowPlacement, ReadsTheDocksStruts)
{
    struct Case {
        const char *name;
        std::vector<std::uint32_t> property;
        std::vector<Strut> struts;
        std::optional<Rect> dock = std::nullopt; // where the dock's window stands
    };
    // clang-format off
    const Case cases[] = {
        {"i3bar along the bottom", {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1023}, {{Strut::Bottom, {0, 748, 1024, 20}}}},
        {"i3bar where its strut says", {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1023}, {{Strut::Bottom, {0, 748, 1024, 20}}}, Rect{0, 748, 1024, 20}},
        {"i3bar stacked above another dock", {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1023}, {{Strut::Bottom, {0, 718, 1024, 50}}}, Rect{0, 718, 1024, 20}},
        {"a left panel moved in from the edge", {30, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}, {{Strut::Left, {0, 0, 60, 768}}}, Rect{30, 0, 30, 768}},
        {"a dock kept at the top, its strut at the bottom (awesome and tint2), keeps both", {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1279}, {{Strut::Bottom, {0, 738, 1280, 30}}, {Strut::Top, {0, 0, 1280, 52}}}, Rect{0, 22, 1280, 30}},
        {"a dock right of the middle, its strut on the left", {30, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}, {{Strut::Left, {0, 0, 30, 768}}, {Strut::Right, {640, 0, 640, 768}}}, Rect{640, 0, 30, 768}},
        {"a dock that keeps nothing stands over windows", {0, 0, 0, 0}, {}, Rect{0, 300, 1280, 30}},
        {"a dock off the screen keeps only its strut", {0, 0, 24, 0}, {{Strut::Top, {0, 0, 1280, 24}}}, Rect{0, -40, 1280, 24}},
        {"a task bar on the left monitor's bottom", {0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 1279}, {{Strut::Bottom, {0, 742, 1280, 26}}}},
        {"a panel on the left, part of the height", {30, 0, 0, 0, 100, 499, 0, 0, 0, 0, 0, 0}, {{Strut::Left, {0, 100, 30, 400}}}},
        {"a top and a right panel", {0, 40, 24, 0, 0, 0, 0, 767, 0, 1023, 0, 0}, {{Strut::Right, {1240, 0, 40, 768}}, {Strut::Top, {0, 0, 1024, 24}}}},
        {"the old form runs along whole edges", {0, 0, 24, 0}, {{Strut::Top, {0, 0, 1280, 24}}}},
        {"values beyond the screen are cut to it", {0, 0, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 99999}, {{Strut::Bottom, {0, 0, 1280, 768}}}},
        {"no strut", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"not a strut", {1, 2, 3}, {}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strutsOf(c.property, 1280, 768, c.dock), c.struts);
    }
}

// A window manager's own bar that keeps no strut (dwm's), on a monitor at (1024, 0) of 1280 x 800.
TEST(WindowPlacement, ReadsTheBarsThatKeepNoStrut)
{
    constexpr Rect Monitor{1024, 0, 1280, 800};
    struct Case {
        const char *name;
        Rect window;
        std::optional<Strut> kept;
    };
    // clang-format off
    const Case cases[] = {
        {"dwm's bar along the top", {1024, 0, 1280, 19}, Strut{Strut::Top, {1024, 0, 1280, 19}}},
        {"a bar along the bottom", {1024, 776, 1280, 24}, Strut{Strut::Bottom, {1024, 776, 1280, 24}}},
        {"a bar as tall as a quarter of the monitor", {1024, 0, 1280, 200}, Strut{Strut::Top, {1024, 0, 1280, 200}}},
        {"taller is a window over the monitor, not a bar", {1024, 0, 1280, 201}, std::nullopt},
        {"narrower than the monitor: a menu", {1024, 0, 1279, 19}, std::nullopt},
        {"hidden above the monitor", {1024, -19, 1280, 19}, std::nullopt},
        {"half hidden, the rest keeps its rows", {1024, -10, 1280, 19}, Strut{Strut::Top, {1024, 0, 1280, 9}}},
        {"in the middle of the monitor", {1024, 300, 1280, 19}, std::nullopt},
        {"on another monitor", {0, 0, 1024, 19}, std::nullopt},
        {"across both monitors", {0, 0, 2304, 19}, Strut{Strut::Top, {1024, 0, 1280, 19}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(barStrut(c.window, Monitor), c.kept);
    }
    DesktopReport dwm{
        {0, 0, 2304, 800}, Monitor, 2, std::nullopt, {*barStrut({1024, 0, 1280, 19}, Monitor)}};
    EXPECT_EQ(freeArea(dwm), (Rect{1024, 19, 1280, 781}));
}

// The layout follows the size the window really has, and only its part on the free area.
TEST(WindowPlacement, LaysOutForTheSizeTheWindowManagerInsistsOn)
{
    DesktopReport i3 = oneMonitor(1024, 768);
    i3.struts = {{Strut::Bottom, {0, 748, 1024, 20}}};
    struct Case {
        const char *name;
        DesktopReport desktop;
        WindowReport window;
        int width, height; // the client size, logical
        LayoutSize layout;
    };
    // clang-format off
    const Case cases[] = {
        {"bare, the worked example", oneMonitor(1024, 768), {NoFrame, Point{0, 0}}, 1024, 768, {1024, 768}},
        {"not shown yet", oneMonitor(800, 600), {}, 800, 600, {800, 600}},
        {"tiled by i3, shorter than asked", i3, {I3Floating, Point{2, 18}}, 1020, 710, {1024, 730}},
        {"floated by i3 over its bar", i3, {I3Floating, Point{2, 18}}, 1020, 748, {1024, 748}},
        {"made larger than the screen", oneMonitor(1024, 768), {Openbox, Point{1, 20}}, 1600, 1200, {1024, 768}},
        {"at scale 2 with an odd frame", scaled(oneMonitor(1920, 1080), 2), {Openbox, Point{2, 20}}, 958, 529, {959, 540}},
        {"at scale 2 between logical pixels", inDevicePixels(scaled(oneMonitor(1920, 1080), 2)), {Openbox, Point{1, 20}}, 959, 529, {960, 540}},
        {"maximised by the compositor", DesktopReport{{0, 0, 1024, 768}, {0, 0, 1024, 768}, 1, {}, {}, 1, true}, {}, 1024, 704, {1024, 704}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layoutFor(c.desktop, c.window, c.width, c.height), c.layout);
    }
}

// Moved or placed partly off the free area, by a pixel or far, past any edge, the window is laid
// out for its part on the free area, from that part's corner: a client area of 1022 × 747 in
// Openbox's frame on a bare 1024 × 768 screen, at scale 1 and at 2.
TEST(WindowPlacement, LaysOutForThePartOnTheFreeAreaWhereverTheWindowStands)
{
    struct Case {
        const char *name;
        Point client; // where the client area stands, device pixels
        LayoutSize layout;
    };
    // clang-format off
    const Case cases[] = {
        {"where it belongs", {1, 20}, {1024, 768, {0, 0}}},
        {"a pixel past the left edge", {-1, 120}, {1023, 668, {1, 0}}},
        {"far past the left edge", {-300, 20}, {724, 768, {300, 0}}},
        {"a pixel past the top edge", {1, -1}, {1024, 767, {0, 1}}},
        {"far past the top edge", {1, -400}, {1024, 368, {0, 400}}},
        {"a pixel past the right edge", {2, 20}, {1023, 768, {0, 0}}},
        {"far past the right edge", {600, 20}, {425, 768, {0, 0}}},
        {"a pixel past the bottom edge", {1, 21}, {1024, 767, {0, 0}}},
        {"far past the bottom edge", {1, 700}, {1024, 88, {0, 0}}},
        {"past the top-left corner", {-50, -60}, {974, 708, {50, 60}}},
        {"wholly off it, as on another monitor", {1100, 20}, {1024, 768, {0, 0}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layoutFor(oneMonitor(1024, 768), {Openbox, c.client}, 1022, 747), c.layout);
    }
    // At scale 2 a part of a logical pixel off the free area is off it whole.
    EXPECT_EQ(layoutFor(scaled(oneMonitor(1920, 1080), 2), {Openbox, Point{-3, 20}}, 958, 529),
              (LayoutSize{957, 540, {2, 0}}));
}

// Device and logical pixels, both ways, on monitors at the origin and beside it: areas keep the
// whole logical pixels within them, lengths round down or up.
TEST(WindowPlacement, ConvertsBetweenDeviceAndLogicalPixels)
{
    struct Case {
        const char *name;
        Units units;
        Rect device;
        Rect logical; // the whole logical pixels within `device`
        Rect back;    // those again in device pixels
    };
    // clang-format off
    const Case cases[] = {
        {"scale 1", {{0, 0}, 1}, {5, 24, 1014, 713}, {5, 24, 1014, 713}, {5, 24, 1014, 713}},
        {"scale 2, even", {{0, 0}, 2}, {2, 20, 1916, 1058}, {1, 10, 958, 529}, {2, 20, 1916, 1058}},
        {"scale 2, odd edges fall inside", {{0, 0}, 2}, {1, 21, 1917, 1057}, {1, 11, 958, 528}, {2, 22, 1916, 1056}},
        {"scale 2, second monitor at 1280", {{1280, 0}, 2}, {1285, 24, 1014, 713}, {1283, 12, 506, 356}, {1286, 24, 1012, 712}},
        {"scale 3, beside a monitor to the left", {{-1024, 0}, 3}, {-1020, 0, 100, 100}, {-1022, 0, 32, 33}, {-1018, 0, 96, 99}},
        {"an area less than a logical pixel", {{0, 0}, 2}, {3, 3, 1, 1}, {2, 2, 0, 0}, {4, 4, 0, 0}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.units.toLogical(c.device), c.logical);
        EXPECT_EQ(c.units.toDevice(c.logical), c.back);
        EXPECT_EQ(c.units.toLogical(c.back), c.logical);
    }
    const Units two{{0, 0}, 2};
    EXPECT_EQ(two.logicalFloor(21), 10);
    EXPECT_EQ(two.logicalCeil(21), 11);
    EXPECT_EQ(two.logicalFloor(-3), -2);
    EXPECT_EQ(two.logicalCeil(-3), -1);
    EXPECT_EQ(two.toDevice(Margins{1, 12, 1, 1}), (Margins{2, 24, 2, 2}));
}

// The frame that shows, from what the window manager reports and the window it framed the client
// in, for a client area at (5, 29) of 1014 x 734.
TEST(WindowPlacement, TellsTheFrameThatShows)
{
    constexpr Rect Client{5, 29, 1014, 734};
    struct Case {
        const char *name;
        FrameReport frame;
        std::optional<Margins> shown;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing reported, no frame window: no window manager, or one not there yet", {}, std::nullopt},
        {"a report and no frame window", {Margins{4, 29, 4, 4}, std::nullopt, {}}, Margins{4, 29, 4, 4}},
        {"openbox: the frame window is what it reports",
         {Margins{1, 20, 1, 1}, Rect{4, 9, 1016, 755}, {{4, 9, 1016, 20}, {4, 29, 1, 734}}}, Margins{1, 20, 1, 1}},
        {"i3 reports nothing: its frame window counts",
         {std::nullopt, Rect{3, 11, 1018, 754}, {}}, Margins{2, 18, 2, 2}},
        {"xfwm4 leaves out a border it draws in windows of its own",
         {Margins{0, 24, 0, 0}, Rect{0, 0, 1024, 768}, {{0, 0, 1024, 29}, {0, 29, 5, 723}, {1019, 29, 5, 723}, {16, 763, 992, 5}}},
         Margins{5, 29, 5, 5}},
        {"xfwm4's Daloa counts the border over the title in the title",
         {Margins{0, 29, 0, 0}, Rect{0, 0, 1024, 768}, {{0, 0, 1024, 29}, {0, 29, 5, 723}, {1019, 29, 5, 723}, {16, 763, 992, 5}}},
         Margins{5, 29, 5, 5}},
        {"xfwm4's Default-xhdpi: 12 pixel borders, 9 of them over the title",
         {Margins{0, 40, 0, 0}, Rect{-7, -20, 1038, 795}, {{-7, -20, 1038, 49}, {-7, 29, 12, 734}}},
         Margins{12, 49, 12, 12}},
        {"more over the title than at the sides is no border",
         {Margins{0, 23, 0, 0}, Rect{0, 0, 1024, 768}, {{0, 0, 1024, 29}, {0, 29, 5, 723}}},
         Margins{0, 23, 0, 0}},
        {"mutter's frame window is a pixel larger than what it draws",
         {Margins{0, 29, 0, 0}, Rect{4, -1, 1016, 765}, {}}, Margins{0, 29, 0, 0}},
        {"a part only within the reported frame draws no border",
         {Margins{0, 29, 0, 0}, Rect{4, -1, 1016, 765}, {{5, 0, 1014, 29}}}, Margins{0, 29, 0, 0}},
        {"shadows round the frame (metacity) are no border",
         {Margins{0, 29, 0, 0}, Rect{-21, -23, 1066, 812}, {{-21, -23, 30, 30}}}, Margins{0, 29, 0, 0}},
        {"a border wider than a border can be is a shadow",
         {Margins{0, 29, 0, 0}, Rect{-12, -17, 1048, 797}, {{-12, -17, 20, 20}}}, Margins{0, 29, 0, 0}},
        {"no frame window, a border round the client itself (cwm, xmonad)",
         {std::nullopt, std::nullopt, {}, 2}, Margins{2, 2, 2, 2}},
        {"a report tells more than the client's own border",
         {Margins{4, 29, 4, 4}, std::nullopt, {}, 1}, Margins{4, 29, 4, 4}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleFrame(c.frame, Client), c.shown);
    }
}
