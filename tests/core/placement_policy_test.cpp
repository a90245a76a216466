#include "core/PlacementPolicy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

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

// As inTwoSteps, and the frame reads otherwise between the two steps (the window is read in the
// middle of a resize), so that the desktop seems to change with each answer.
Answer inTwoStepsReadMidway(Rect own, Margins frame)
{
    auto owesStep = std::make_shared<bool>(false);
    return [own, frame, owesStep](Observation &now, const PlacementActions &actions) {
        if (actions.place && now.client) {
            framedAt(now, *actions.place, {frame.left, frame.top, frame.right, frame.bottom + 50});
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

// A window manager that draws a resize handle below a window that may be resized and none below
// one of fixed size (openbox): the window lets its fixed size go for each request, so the frame
// reads with the handle before the window is framed, and with each answer until a round later.
Answer handleWhileResizable(Margins frame)
{
    const Margins handle{frame.left, frame.top, frame.right, frame.bottom + 4};
    return [frame, handle](Observation &now, const PlacementActions &actions) {
        if (!now.client && !now.window.frame)
            now.window.frame = handle;
        else if (actions.place)
            framedAt(now, *actions.place, now.client ? handle : frame);
        else
            now.window.frame = frame;
    };
}

// A window manager that maps the window unframed where it likes first, and frames it in place on
// the next round, leaving a request made in between unanswered.
Answer framingAfterMapping(Margins frame)
{
    return [frame](Observation &now, const PlacementActions &actions) {
        if (!now.client) {
            const Rect asked = actions.place.value_or(Screen);
            ++now.configures;
            now.client = Rect{100, 100, asked.width, asked.height};
            now.window.clientPosition = now.client->topLeft();
            now.awaitingFrame = true;
        } else if (now.awaitingFrame) {
            framedAt(now, now.client->translated({frame.left, frame.top}), frame);
        } else if (actions.place) {
            framedAt(now, *actions.place, frame);
        }
    };
}

// A window manager without decorations that maximises every window, and places one that leaves
// that state and asks for a place of its own.
Answer maximisingEverything()
{
    return [](Observation &now, const PlacementActions &actions) {
        if (!now.client) {
            framedAt(now, Screen, Margins{});
            now.maximised = true;
        } else if (actions.place && actions.unmaximise) {
            framedAt(now, *actions.place, Margins{});
            now.maximised = false;
        }
    };
}

// A window manager that frames the window late, a little further in than it was asked (as
// framingLate and nudging), and does what it is asked one round late: something else wakes the
// window before the answer comes.
Answer lagging(Margins frame)
{
    auto owed = std::make_shared<std::optional<Rect>>();
    return [frame, owed](Observation &now, const PlacementActions &actions) {
        if (!now.client) {
            const Rect asked = actions.place.value_or(Screen);
            framedAt(now,
                     {asked.x + 4 + frame.left, asked.y + 4 + frame.top, asked.width, asked.height},
                     frame);
        } else if (*owed) {
            framedAt(now, **owed, frame);
            owed->reset();
        } else if (actions.place) {
            *owed = actions.place;
        }
    };
}

// A window manager that puts the window somewhere new, far from where it belongs, whenever it
// is asked.
Answer restless(Margins frame)
{
    auto moves = std::make_shared<int>(0);
    return [frame, moves](Observation &now, const PlacementActions &actions) {
        if (!now.client || actions.place)
            framedAt(now, {101 + 50 * (*moves)++, 120, 800, 600}, frame);
    };
}

// A window manager that frames the window late (as framingLate) and never answers a request.
Answer deaf(Margins frame)
{
    return [frame](Observation &now, const PlacementActions &actions) {
        if (!now.client) {
            const Rect asked = actions.place.value_or(Screen);
            framedAt(now, {asked.x + frame.left, asked.y + frame.top, asked.width, asked.height},
                     frame);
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

    // A round takes a window manager's round trip; a pause is long enough for any desktop to
    // have settled.
    static constexpr std::int64_t Round = 10;
    void pause() { now.time += 5000; }

    // Rounds until nothing changes any more; false when that never happens.
    bool settle()
    {
        for (int round = 0; round < 50; ++round) {
            now.time += Round;
            const PlacementActions actions = policy.observe(now);
            if (actions.layOut)
                laidOut = *actions.layOut;
            const bool asks = (now.client && actions.place) || actions.maximise;
            requests += asks ? 1 : 0;
            Observation next = now;
            answer(next, actions);
            if (next == now && !asks && !actions.layOut) {
                if (!actions.observeAgain)
                    return true;
                // Nothing happens until the window looks again, when it asked to.
                now.time += *actions.observeAgain - Round;
                continue;
            }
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
        {"the same, its frame read in the middle of the answer: asked for that frame, no new budget",
         unshown(bare(), 1, Openbox), inTwoStepsReadMidway({101, 120, 500, 400}, Openbox), 2, {101, 120, 500, 400}, false, {502, 421}},
        {"a frame that reads with a resize handle in each answer: asked again once it is gone",
         unshown(bare()), handleWhileResizable(Openbox), 3, {1, 20, 1022, 747}, false, {1024, 768}},
        {"a window manager that maps the window before it frames it: nothing asked in between",
         unshown(bare()), framingAfterMapping(Openbox), 1, {1, 20, 1022, 747}, false, {1024, 768}},
        {"a window manager that answers one round late: nothing asked in between",
         unshown(bare()), lagging(Openbox), 1, {1, 20, 1022, 747}, false, {1024, 768}},
        {"a window manager that maximises every window: asked for a place of its own",
         unshown(bare()), maximisingEverything(), 1, Screen, false, {1024, 768}},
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

// Where someone else moves the window's client area to, keeping its size.
void movedTo(Observation &now, Point to)
{
    now.client = Rect{to.x, to.y, now.client->width, now.client->height};
    now.window.clientPosition = to;
}

// Each row changes the desktop under a window that has settled, or moves the window, once or
// several times, each after a pause: the window asks again, at most MaxRequests times for each
// change, and ends where the changed desktop wants it.
TEST(PlacementPolicy, AnswersEachChangeOfTheDesktopWithinItsBudget)
{
    using Change = std::function<void(Observation &)>;
    struct Case {
        const char *name;
        Observation start;
        Answer before;
        std::vector<Change> changes;
        Answer after;
        int requests; // asked after the first change
        Rect client;
        LayoutSize layout;
    };
    // i3 frames the window where it stood, its frame at the corner.
    const Change startI3 = [](Observation &now) {
        now.windowManager = 2;
        now.desktop = withBar(20);
        framedAt(now, {2, 18, 1024, 768}, I3Floating);
    };
    const Change addDock = [](Observation &now) {
        now.desktop.struts.push_back({Strut::Bottom, {0, 738, 1024, 30}});
    };
    const auto move = [](int i) {
        return Change([i](Observation &now) { movedTo(now, {300 + 10 * i, 200}); });
    };
    // clang-format off
    const Case cases[] = {
        {"i3 and its bar start after the program",
         unshown(bare(), NoWindowManager, Margins{}), obeying({}), {startI3}, obeying(I3Floating),
         1, {2, 18, 1020, 728}, {1024, 748}},
        {"i3 replaced: the new one frames the window where the old one had its client",
         unshown(withBar(20), 2, I3Floating), obeying(I3Floating),
         {[](Observation &now) { now.windowManager = 3; framedAt(now, {4, 36, 1018, 710}, I3Floating, 8); }},
         obeying(I3Floating), 1, {2, 18, 1020, 728}, {1024, 748}},
        {"the window manager is replaced by one with another frame",
         unshown(bare(), 1, Openbox), obeying(Openbox),
         {[](Observation &now) { now.windowManager = 3; framedAt(now, {2, 18, 1022, 747}, I3Floating, 8); }},
         obeying(I3Floating), 1, {2, 18, 1020, 748}, {1024, 768}},
        {"a window manager that never answered, replaced by one that frames the window elsewhere",
         unshown(bare(), 1, Openbox), deaf(Openbox),
         {[](Observation &now) { now.windowManager = 3; framedAt(now, {101, 120, 1022, 747}, Openbox, 8); }},
         obeying(Openbox), 1, {1, 20, 1022, 747}, {1024, 768}},
        {"a tiling window manager replaced by a stacking one that frames the window in its tile",
         unshown(withBar(20), 2, I3Floating), insisting({2, 18, 1020, 700}, I3Floating),
         {[](Observation &now) { now.windowManager = 3; framedAt(now, {2, 18, 1020, 700}, I3Floating, 8); }},
         obeying(I3Floating), 1, {2, 18, 1020, 728}, {1024, 748}},
        {"a dock added along the bottom",
         unshown(withBar(20), 1, I3Floating), obeying(I3Floating), {addDock},
         obeying(I3Floating), 1, {2, 18, 1020, 718}, {1024, 738}},
        {"moved away by someone else",
         unshown(bare(), 1, Openbox), obeying(Openbox), {move(0)},
         obeying(Openbox), 1, {1, 20, 1022, 747}, {1024, 768}},
        {"moved four times, the last left alone, then a dock added: a new desktop",
         unshown(bare(), 1, Openbox), obeying(Openbox),
         {move(0), move(1), move(2), move(3), addDock},
         obeying(Openbox), 3 + 1, {1, 20, 1022, 717}, {1024, 738}},
        {"moved three times, then a dock added: a new desktop, whose first three moves are answered",
         unshown(bare(), 1, Openbox), obeying(Openbox),
         {move(0), move(1), move(2), addDock, move(3), move(4), move(5)},
         obeying(Openbox), 3 + 1 + 3, {1, 20, 1022, 717}, {1024, 738}},
        {"a compositor's panel grows: asked to be maximised again, as it is",
         unshown(compositor()), maximising({0, 32, 1024, 736}, {0, 32, 800, 600}),
         {[](Observation &now) { now.desktop.workArea = Rect{0, 48, 1024, 720}; now.maximised = false; now.client = Rect{0, 48, 800, 600}; }},
         maximising({0, 48, 1024, 720}, {0, 48, 800, 600}), 1, {0, 48, 1024, 720}, {1024, 720}},
        {"a tiling compositor resizes the tile: no request, a new layout",
         unshown(compositor()), neverMaximising({0, 0, 1024, 745}),
         {[](Observation &now) { now.client = Rect{0, 0, 512, 745}; }},
         neverMaximising({0, 0, 512, 745}), 0, {0, 0, 512, 745}, {512, 745}},
        {"a tiling compositor's window gets a frame from the toolkit: no new desktop, no request",
         unshown(compositor()), neverMaximising({0, 0, 1024, 745}),
         {[](Observation &now) { now.window.frame = Margins{4, 30, 4, 4}; }},
         neverMaximising({0, 0, 1024, 745}), 0, {0, 0, 1024, 745}, {1030, 770}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.start, c.before);
        ASSERT_TRUE(session.settle());
        session.answer = c.after;
        session.requests = 0;
        for (const Change &change : c.changes) {
            session.pause();
            change(session.now);
            ASSERT_TRUE(session.settle()) << "the window never settles after the change";
        }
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
    Session restless(unshown(bare(), 1, Openbox), ::restless(Openbox));
    EXPECT_TRUE(restless.settle());
    EXPECT_GE(restless.requests, 1);
    EXPECT_LE(restless.requests, PlacementPolicy::MaxRequests);

    // Someone else moves the settled window away again and again.
    Session moved(unshown(bare(), 1, Openbox), obeying(Openbox));
    ASSERT_TRUE(moved.settle());
    for (int i = 0; i < 5; ++i) {
        moved.pause();
        moved.now.client = Rect{300 + i, 200, 1022, 747};
        moved.now.window.clientPosition = moved.now.client->topLeft();
        ASSERT_TRUE(moved.settle());
    }
    EXPECT_EQ(moved.requests, 3);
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
    const PlacementActions answered = policy.observe(now);
    EXPECT_FALSE(answered.place || answered.maximise || answered.layOut);
}

// A desktop that changes in bursts under a window manager that never answers: the window asks
// within the budget it has while the bursts go on, and gets a new one only once the desktop has
// been quiet for a while, when it is to look again.
TEST(PlacementPolicy, ABurstOfChangesIsAnsweredFromOneBudget)
{
    PlacementPolicy policy;
    Observation now = unshown(withBar(20), 1, I3Floating);
    policy.observe(now);
    framedAt(now, {100, 100, 500, 400}, I3Floating);
    std::vector<bool> asked;
    std::optional<std::int64_t> lookAgain;
    const auto observe = [&](std::int64_t after) {
        now.time += after;
        const PlacementActions actions = policy.observe(now);
        asked.push_back(actions.place.has_value());
        lookAgain = actions.observeAgain;
    };
    const auto barChanges = [&](int bars) {
        for (int i = 0; i < bars; ++i) {
            now.desktop = withBar(now.desktop.struts.front().area.height + 1);
            observe(10);
        }
    };
    observe(10); // shown where the window manager put it
    barChanges(3);
    EXPECT_EQ(asked, std::vector<bool>({true, true, true, false}));
    ASSERT_TRUE(lookAgain);
    observe(*lookAgain); // quiet since: a new budget for the desktop it has come to
    barChanges(4);
    EXPECT_EQ(asked, std::vector<bool>({true, true, true, false, true, true, true, false, false}));
}

// Resized by someone else, and the request to take its size back answered in steps until the
// budget is spent (as a window manager may resize a window a little at a time); then, within the
// same burst, moved away: the move is not forgotten with the burst. Another look comes once it is
// over, and the window asks to go back then.
TEST(PlacementPolicy, AMoveInTheMidstOfABurstIsAnsweredOnceItIsOver)
{
    PlacementPolicy policy;
    Observation now = unshown(bare(), 1, Openbox);
    PlacementActions actions = policy.observe(now);
    obeying(Openbox)(now, actions); // shown where it asked to be
    now.time += 1000;
    ASSERT_FALSE(policy.observe(now).place) << "asked again where it stands";
    const Rect inPlace = *now.client;

    now.time += 1000;
    now.client = Rect{inPlace.x, inPlace.y, 640, 480}; // resized by someone else
    // Each request but the last is answered with a size a little off, which the window manager
    // then changes once more by itself; the last, with the window where it belongs.
    int asks = 0;
    for (actions = policy.observe(now); actions.place; actions = policy.observe(now)) {
        const Rect asked = *actions.place;
        if (++asks == PlacementPolicy::MaxRequests) {
            framedAt(now, asked, Openbox);
            break;
        }
        framedAt(now, {asked.x, asked.y, asked.width - 10 * asks, asked.height}, Openbox);
        now.time += 10;
        ASSERT_FALSE(policy.observe(now).place) << "asked again for an answer given";
        now.client->width -= 5;
        now.time += 10;
    }
    ASSERT_EQ(asks, PlacementPolicy::MaxRequests);
    now.time += 10;
    ASSERT_FALSE(policy.observe(now).place) << "asked again where it belongs";
    now.time += 100;
    movedTo(now, {300, 200}); // and moved
    actions = policy.observe(now);
    for (int look = 0; look < 3 && !actions.place && actions.observeAgain; ++look) {
        now.time += *actions.observeAgain;
        actions = policy.observe(now);
    }
    ASSERT_TRUE(actions.place) << "the move was never answered";
    EXPECT_EQ(*actions.place, inPlace);
}

// Before the window shows it takes its place once, as a fixed size where the window manager
// places windows (leaving the maximised state first) and as a first guess where the compositor
// does (which it is asked to maximise).
TEST(PlacementPolicy, TakesItsPlaceOnceBeforeItShows)
{
    struct Case {
        const char *name;
        Observation start;
        Rect place;
        bool fixedSize;
        bool maximise;
        bool unmaximise;
    };
    Observation maximised = unshown(bare(), 1, Openbox);
    maximised.maximised = true;
    // clang-format off
    const Case cases[] = {
        {"a window manager", unshown(bare(), 1, Openbox), {1, 20, 1022, 747}, true, false, false},
        {"a window manager, the window maximised before it shows", maximised, {1, 20, 1022, 747}, true, false, true},
        {"a compositor", unshown(compositor()), {0, 32, 1024, 736}, false, true, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlacementPolicy policy;
        const PlacementActions first = policy.observe(c.start);
        EXPECT_EQ(first.place, c.place) << describe(first.place);
        EXPECT_EQ(first.fixedSize, c.fixedSize);
        EXPECT_EQ(first.maximise, c.maximise);
        EXPECT_EQ(first.unmaximise, c.unmaximise);
        EXPECT_EQ(policy.observe(c.start), PlacementActions{}) << "nothing new to take";
    }
}

// Random sequences of observations, from before the window shows on: a window manager that does
// what it is asked, insists on a tile, answers by re-tiling in two steps with the frame read
// between, moves the window, maximises it, answers with a configure that changes nothing, frames
// it late, whose frame window and frame margins flicker, and a desktop that changes now and then
// (a dock, a window manager replaced), observed a few milliseconds apart or after a pause. For
// every sequence the requests stay within the bound: three, and three more for each whole half
// second of each quiet spell (nothing observed changing); in any span of time, six and three more
// for each whole half second of it.
TEST(PlacementPolicy, AsksWithinTheBoundForAnySequence)
{
    constexpr int Budget = 3;
    constexpr std::int64_t Quiet = 500;
    constexpr Margins MidResize{1, 20, 1, 60};
    constexpr Rect Tile{2, 18, 1020, 700};
    std::mt19937 random(32);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    for (int sequence = 0; sequence < 600; ++sequence) {
        PlacementPolicy policy;
        Observation now = below(4) == 0 ? unshown(compositor()) : unshown(withBar(20), 1, Openbox);
        bool owesTile = false;
        std::vector<std::int64_t> requests; // when each was made
        // The quiet spells, from one change observed to the next: the whole half seconds of each.
        std::int64_t quietHalves = 0;
        std::optional<Observation> before;
        std::int64_t spellStart = now.time;
        const auto spellEnds = [&] {
            quietHalves += (now.time - spellStart) / Quiet;
            spellStart = now.time;
        };
        std::optional<std::int64_t> nextGap;
        for (int step = 0; step < 60; ++step) {
            now.time += nextGap ? *nextGap : below(10) == 0 ? below(3000) : below(50);
            nextGap.reset();
            Observation untimed = now;
            untimed.time = 0;
            if (before && untimed != *before)
                spellEnds();
            before = untimed;

            const PlacementActions actions = policy.observe(now);
            if ((now.client && actions.place) || actions.maximise)
                requests.push_back(now.time);
            // The window looks again when it asked to, nothing having happened meanwhile.
            if (actions.observeAgain && below(2) == 0) {
                nextGap = *actions.observeAgain;
                continue;
            }

            if (!now.client) {
                framedAt(now, actions.place.value_or(Screen), Openbox);
                now.awaitingFrame = below(2) == 0;
                continue;
            }
            if (owesTile) {
                framedAt(now, Tile, Openbox);
                owesTile = false;
                continue;
            }
            switch (below(12)) {
            case 0:
            case 1:
                if (actions.place)
                    framedAt(now, *actions.place, Openbox, now.frameWindow);
                break;
            case 2:
                if (actions.place) {
                    framedAt(now, *actions.place, MidResize, now.frameWindow);
                    owesTile = true;
                }
                break;
            case 3:
                framedAt(now, Tile, Openbox, now.frameWindow);
                break;
            case 4:
                framedAt(now, {below(300), below(300), 700, 500}, Openbox, now.frameWindow);
                break;
            case 5:
                now.frameWindow = now.frameWindow == 7 ? 8 : 7;
                break;
            case 6:
                now.window.frame = now.window.frame == Openbox ? MidResize : Openbox;
                break;
            case 7:
                ++now.configures;
                break;
            case 8:
                now.maximised = actions.maximise || !now.maximised;
                break;
            case 9:
                now.awaitingFrame = !now.awaitingFrame;
                break;
            case 10:
                if (below(4) == 0)
                    now.desktop.struts =
                        now.desktop.struts.size() == 1 ? withBar(20).struts : std::vector<Strut>{};
                else if (below(4) == 0)
                    ++now.windowManager;
                break;
            default:
                break;
            }
        }
        spellEnds();
        ASSERT_LE(std::int64_t(requests.size()), Budget * (1 + quietHalves))
            << "sequence " << sequence;
        for (std::size_t first = 0; first < requests.size(); ++first)
            for (std::size_t last = first; last < requests.size(); ++last) {
                const std::int64_t span = requests[last] - requests[first];
                ASSERT_LE(int(last - first + 1), Budget * (2 + span / Quiet))
                    << "sequence " << sequence << ": requests between " << requests[first]
                    << " and " << requests[last] << " ms";
            }
    }
}

// What the adapters gather decides nothing by itself: whether the compositor places windows and
// which frame an observation tells of are the core's to say.
TEST(PlacementPolicy, TellsWhoPlacesAndWhichFrameFromWhatTheServerReports)
{
    DesktopReport withWorkArea = bare();
    withWorkArea.workArea = Rect{0, 0, 1024, 740};
    EXPECT_FALSE(compositorPlaces(WindowServer::X11, bare()));
    EXPECT_FALSE(compositorPlaces(WindowServer::X11, withWorkArea));
    EXPECT_TRUE(compositorPlaces(WindowServer::Xwayland, bare())) << "sway through Xwayland";
    EXPECT_FALSE(compositorPlaces(WindowServer::Xwayland, withWorkArea))
        << "GNOME through Xwayland";
    EXPECT_TRUE(compositorPlaces(WindowServer::Wayland, withWorkArea));
    EXPECT_FALSE(compositorPlaces(WindowServer::Other, bare()));

    struct Case {
        const char *name;
        FrameReport report;
        std::optional<Rect> client;
        bool windowManager;
        std::optional<Margins> frame;
        bool awaitingFrame;
    };
    const Rect client{2, 18, 1020, 728};
    // clang-format off
    const Case cases[] = {
        {"no window manager, before the window shows", {}, std::nullopt, false, Margins{}, false},
        {"no window manager, shown", {}, client, false, Margins{}, false},
        {"a window manager that told of its frame before the window shows", {Openbox, std::nullopt, {}}, std::nullopt, true, Openbox, false},
        {"a window manager that tells nothing, before the window shows", {}, std::nullopt, true, std::nullopt, false},
        {"a window manager that has not framed the shown window yet", {}, client, true, std::nullopt, true},
        {"i3, which tells nothing: its frame window", {std::nullopt, Rect{0, 0, 1024, 748}, {}}, client, true, I3Floating, false},
        {"a window manager that frames nothing but gives the client a border", {std::nullopt, std::nullopt, {}, 1}, client, true, Margins{1, 1, 1, 1}, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ObservedFrame observed = observedFrame(c.report, c.client, c.windowManager);
        EXPECT_EQ(observed.frame, c.frame);
        EXPECT_EQ(observed.awaitingFrame, c.awaitingFrame);
    }
}
