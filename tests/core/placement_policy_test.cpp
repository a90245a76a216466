#include "core/PlacementPolicy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace cubiscope;

namespace {

constexpr Rect Screen{0, 0, 1024, 768};
constexpr Margins Openbox{1, 20, 1, 1};
constexpr Margins I3Floating{2, 18, 2, 2};
constexpr int NoWindowManager = 0;

DesktopReport bare()
{
    return {Screen, Screen, 1, std::nullopt, {}, 1, false};
}

// i3 sets no work area: its bar's strut tells what it keeps.
DesktopReport withBar(int height)
{
    DesktopReport desktop = bare();
    desktop.struts = {{Strut::Bottom, {0, 768 - height, 1024, height}}};
    return desktop;
}

// A Wayland compositor whose panel keeps the top 32 pixels.
DesktopReport compositor()
{
    return {Screen, Screen, 1, Rect{0, 32, 1024, 736}, {}, 1, true};
}

// The desktop's side: how it answers what the window asks and what it does by itself. It changes
// what is observed next; the first call shows the window.
using Answer = std::function<void(Observation &, const PlacementActions &)>;

// Where a window manager that draws `frame` puts a client area asked for in logical pixels: the
// frame's top-left corner where the window asked, at scale 1.
void framedAt(Observation &now, Rect asked, Margins frame, std::uint32_t frameWindow = 7)
{
    ++now.configures;
    now.client = asked;
    now.window.clientPosition = asked.topLeft();
    now.window.frame = frame;
    now.frameWindow = frameWindow;
    now.awaitingFrame = false;
}

// A window manager that does what it is asked.
Answer obeying(Margins frame)
{
    return [frame](Observation &now, const PlacementActions &actions) {
        if (actions.place)
            framedAt(now, *actions.place, frame);
    };
}

// A window manager that tells its frame only once it has framed the window (fluxbox): it shows
// the window where it was asked, frame and all, beyond the screen's edges.
Answer framingLate(Margins frame)
{
    return [frame](Observation &now, const PlacementActions &actions) {
        if (!now.client) {
            const Rect asked = actions.place.value_or(Screen);
            framedAt(now, {asked.x + frame.left, asked.y + frame.top, asked.width, asked.height},
                     frame);
        } else if (actions.place) {
            framedAt(now, *actions.place, frame);
        }
    };
}

// A window manager that puts every window at `client`, whatever it asks (a tiling one).
Answer insisting(Rect client, Margins frame)
{
    return [client, frame](Observation &now, const PlacementActions &actions) {
        if (!now.client || actions.place)
            framedAt(now, client, frame);
    };
}

// A window manager that answers a request in two steps: it puts the window where it was asked,
// and then back where it wants it.
Answer inTwoSteps(Rect own, Margins frame)
{
    auto owesStep = std::make_shared<bool>(false);
    return [own, frame, owesStep](Observation &now, const PlacementActions &actions) {
        if (actions.place && now.client) {
            framedAt(now, *actions.place, frame);
            *owesStep = true;
        } else if (!now.client || *owesStep) {
            framedAt(now, own, frame);
            *owesStep = false;
        }
    };
}

// A window manager that puts a window asked for at the free area's corner `by` further in, and
// otherwise where it was asked.
Answer nudging(Point by, Margins frame)
{
    return [by, frame](Observation &now, const PlacementActions &actions) {
        if (!actions.place)
            return;
        Rect asked = *actions.place;
        if (asked.x == frame.left && asked.y == frame.top)
            asked = asked.translated(by);
        framedAt(now, asked, frame);
    };
}

// A window manager that answers a request at first with a configure that changes nothing, and a
// moment later does what it was first asked (herbstluftwm).
Answer slow(Margins frame)
{
    auto owed = std::make_shared<std::optional<Rect>>();
    return [frame, owed](Observation &now, const PlacementActions &actions) {
        if (!now.client) {
            framedAt(now, {11, 30, 1000, 700}, frame);
        } else if (actions.place) {
            if (!*owed)
                *owed = actions.place;
            ++now.configures;
        } else if (*owed) {
            framedAt(now, **owed, frame);
            owed->reset();
        }
    };
}

// A compositor that tiles the window at `client` and answers a request to be maximised with
// another configure of the same tile, never maximised (sway).
Answer neverMaximising(Rect client)
{
    return [client](Observation &now, const PlacementActions &) {
        now.client = client;
        now.maximised = false;
    };
}

// A compositor that maximises the window when asked, over the free area less its own title bar.
Answer maximising(Rect maximised, Rect otherwise)
{
    return [=](Observation &now, const PlacementActions &actions) {
        if (actions.maximise)
            now.maximised = true;
        now.client = now.maximised ? maximised : otherwise;
    };
}

// The policy and the desktop, in turn, until the desktop is still.
struct Session {
    Session(Observation start, Answer answerer) : now(std::move(start)), answer(std::move(answerer))
    {}

    PlacementPolicy policy;
    Observation now;
    Answer answer;
    int requests = 0; // asked of the desktop, to be maximised or, once shown, for a place
    LayoutSize laidOut;

    // Rounds until nothing changes any more; false when that never happens.
    bool settle()
    {
        for (int round = 0; round < 50; ++round) {
            const PlacementActions actions = policy.observe(now);
            if (actions.layOut)
                laidOut = *actions.layOut;
            const bool asks = (now.client && actions.place) || actions.maximise;
            requests += asks ? 1 : 0;
            Observation next = now;
            answer(next, actions);
            if (next == now && !asks && !actions.layOut)
                return true;
            now = next;
        }
        return false;
    }
};

Observation unshown(DesktopReport desktop, std::uint32_t windowManager = 1,
                    std::optional<Margins> frame = std::nullopt)
{
    Observation now;
    now.desktop = desktop;
    now.windowManager = windowManager;
    now.window.frame = frame;
    return now;
}

std::string describe(std::optional<Rect> r)
{
    if (!r)
        return "none";
    return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) +
           "x" + std::to_string(r->height);
}

} // namespace

// Each row is a desktop that answers in its own way, from before the window shows until it is
// still: the window asks at most MaxRequests times (never without bound), ends where it belongs
// or where the desktop insists, and is laid out for the size it has, on the free area.
TEST(PlacementPolicy, AsksABoundedNumberOfTimesAndTakesWhatTheDesktopInsistsOn)
{
    struct Case {
        const char *name;
        Observation start;
        Answer answer;
        int requests;   // asked once shown
        Rect client;    // where the client area ends
        bool maximised; // and whether maximised
        LayoutSize layout;
    };
    const Rect tile{2, 18, 1020, 700};
    // clang-format off
    const Case cases[] = {
        {"no window manager: the whole screen, as the layout's worked example",
         unshown(bare(), NoWindowManager, Margins{}), obeying({}), 0, Screen, false, {1024, 768}},
        {"a window manager that tells its frame before the window shows",
         unshown(bare(), 1, Openbox), obeying(Openbox), 0, {1, 20, 1022, 747}, false, {1024, 768}},
        {"a window manager that tells its frame only once it has framed the window",
         unshown(bare()), framingLate(Openbox), 1, {1, 20, 1022, 747}, false, {1024, 768}},
        {"i3 floating the window above its bar",
         unshown(withBar(20)), framingLate(I3Floating), 1, {2, 18, 1020, 728}, false, {1024, 748}},
        {"a tiling window manager that insists on its tile",
         unshown(withBar(20)), insisting(tile, I3Floating), 1, tile, false, {1024, 720}},
        {"a window manager that puts the window a little further in than asked: it fits from there",
         unshown(bare(), 1, Openbox), nudging({4, 4}, Openbox), 2, {5, 24, 1018, 743}, false, {1020, 764}},
        {"a window manager that does what it is asked only after a configure that changes nothing",
         unshown(bare(), 1, Openbox), slow(Openbox), 2, {1, 20, 1022, 747}, false, {1024, 768}},
        {"a window manager that puts the window back where it wants it",
         unshown(bare(), 1, Openbox), inTwoSteps({101, 120, 500, 400}, Openbox), 1, {101, 120, 500, 400}, false, {502, 421}},
        {"a compositor that maximises the window",
         unshown(compositor()), maximising({0, 32, 1024, 736}, {0, 32, 800, 600}), 1, {0, 32, 1024, 736}, true, {1024, 736}},
        {"a compositor that never maximises a tiled window (sway)",
         unshown(compositor()), neverMaximising({0, 0, 1024, 745}), 1, {0, 0, 1024, 745}, false, {1024, 745}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.start, c.answer);
        ASSERT_TRUE(session.settle()) << "the window never settles";
        EXPECT_EQ(session.requests, c.requests);
        EXPECT_EQ(session.now.client, c.client) << describe(session.now.client);
        EXPECT_EQ(session.now.maximised, c.maximised);
        EXPECT_EQ(session.laidOut, c.layout);
    }
}

// Each row changes the desktop under a window that has settled, or moves the window: the window
// asks again, at most MaxRequests times, and ends where the changed desktop wants it.
TEST(PlacementPolicy, AnswersEachChangeOfTheDesktopWithinItsBudget)
{
    struct Case {
        const char *name;
        Observation start;
        Answer before;
        std::function<void(Observation &)> change;
        Answer after;
        int requests; // asked after the change
        Rect client;
        LayoutSize layout;
    };
    // i3 frames the window where it stood, its frame at the corner.
    const auto startI3 = [](Observation &now) {
        now.windowManager = 2;
        now.desktop = withBar(20);
        framedAt(now, {2, 18, 1024, 768}, I3Floating);
    };
    // clang-format off
    const Case cases[] = {
        {"i3 and its bar start after the program",
         unshown(bare(), NoWindowManager, Margins{}), obeying({}), startI3, obeying(I3Floating),
         1, {2, 18, 1020, 728}, {1024, 748}},
        {"i3 replaced: the new one frames the window where the old one had its client",
         unshown(withBar(20), 2, I3Floating), obeying(I3Floating),
         [](Observation &now) { now.windowManager = 3; framedAt(now, {4, 36, 1018, 710}, I3Floating, 8); },
         obeying(I3Floating), 1, {2, 18, 1020, 728}, {1024, 748}},
        {"the window manager is replaced by one with another frame",
         unshown(bare(), 1, Openbox), obeying(Openbox),
         [](Observation &now) { now.windowManager = 3; framedAt(now, {2, 18, 1022, 747}, I3Floating, 8); },
         obeying(I3Floating), 1, {2, 18, 1020, 748}, {1024, 768}},
        {"a dock added along the bottom",
         unshown(withBar(20), 1, I3Floating), obeying(I3Floating),
         [](Observation &now) { now.desktop.struts.push_back({Strut::Bottom, {0, 738, 1024, 30}}); },
         obeying(I3Floating), 1, {2, 18, 1020, 718}, {1024, 738}},
        {"moved away by someone else",
         unshown(bare(), 1, Openbox), obeying(Openbox),
         [](Observation &now) { now.client = Rect{301, 220, 1022, 747}; now.window.clientPosition = Point{301, 220}; },
         obeying(Openbox), 1, {1, 20, 1022, 747}, {1024, 768}},
        {"a compositor's panel grows: asked to be maximised again, as it is",
         unshown(compositor()), maximising({0, 32, 1024, 736}, {0, 32, 800, 600}),
         [](Observation &now) { now.desktop.workArea = Rect{0, 48, 1024, 720}; now.maximised = false; now.client = Rect{0, 48, 800, 600}; },
         maximising({0, 48, 1024, 720}, {0, 48, 800, 600}), 1, {0, 48, 1024, 720}, {1024, 720}},
        {"a tiling compositor resizes the tile: no request, a new layout",
         unshown(compositor()), neverMaximising({0, 0, 1024, 745}),
         [](Observation &now) { now.client = Rect{0, 0, 512, 745}; },
         neverMaximising({0, 0, 512, 745}), 0, {0, 0, 512, 745}, {512, 745}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.start, c.before);
        ASSERT_TRUE(session.settle());
        c.change(session.now);
        session.answer = c.after;
        session.requests = 0;
        ASSERT_TRUE(session.settle()) << "the window never settles after the change";
        EXPECT_EQ(session.requests, c.requests);
        EXPECT_EQ(session.now.client, c.client) << describe(session.now.client);
        EXPECT_EQ(session.laidOut, c.layout);
    }
}

// A desktop that never answers as asked gets at most MaxRequests requests for each change, and
// none for an answer it has already given; moves by someone else are answered a bounded number
// of times too.
TEST(PlacementPolicy, NeverAsksWithoutBound)
{
    // A window manager that puts the window somewhere new, far from where it belongs, whenever
    // it is asked.
    int moves = 0;
    Session restless(unshown(bare(), 1, Openbox),
                     [&moves](Observation &now, const PlacementActions &actions) {
                         if (!now.client || actions.place)
                             framedAt(now, {101 + 50 * moves++, 120, 800, 600}, Openbox);
                     });
    EXPECT_TRUE(restless.settle());
    EXPECT_GE(restless.requests, 1);
    EXPECT_LE(restless.requests, PlacementPolicy::MaxRequests);

    // Someone else moves the settled window away again and again.
    Session moved(unshown(bare(), 1, Openbox), obeying(Openbox));
    ASSERT_TRUE(moved.settle());
    for (int i = 0; i < 5; ++i) {
        moved.now.client = Rect{300 + i, 200, 1022, 747};
        moved.now.window.clientPosition = moved.now.client->topLeft();
        ASSERT_TRUE(moved.settle());
    }
    EXPECT_EQ(moved.requests, PlacementPolicy::MaxRequests);
    EXPECT_EQ(moved.now.client, Rect(304, 200, 1022, 747));

    // A compositor that never maximises, answering each request with a configure that changes
    // nothing, is asked once.
    PlacementPolicy policy;
    Observation now = unshown(compositor());
    EXPECT_TRUE(policy.observe(now).maximise);
    now.client = Rect{0, 0, 1024, 745};
    for (int configure = 0; configure < 10; ++configure)
        EXPECT_FALSE(policy.observe(now).maximise) << "configure " << configure;
}

// The desktop changes while a request is still unanswered: the window asks at once for where the
// changed desktop wants it, and the late answer to the first request starts no loop.
TEST(PlacementPolicy, ADesktopThatChangesWhileARequestIsPending)
{
    PlacementPolicy policy;
    Observation now = unshown(withBar(20), 1, I3Floating);
    policy.observe(now);
    framedAt(now, {0, 0, 1020, 728}, I3Floating); // shown at the corner, title bar off screen
    const PlacementActions first = policy.observe(now);
    ASSERT_EQ(first.place, Rect(2, 18, 1020, 728));

    now.desktop = withBar(40); // the bar grows before the window manager answers
    const PlacementActions second = policy.observe(now);
    ASSERT_EQ(second.place, Rect(2, 18, 1020, 708));

    framedAt(now, *first.place, I3Floating); // the first answer, late
    const PlacementActions late = policy.observe(now);
    EXPECT_FALSE(late.place);
    EXPECT_EQ(late.layOut, LayoutSize(1024, 728)) << "laid out for its part on the free area";
    framedAt(now, *second.place, I3Floating);
    EXPECT_EQ(policy.observe(now), PlacementActions{});
}
