// How many requests the main window's placement policy makes for sequences of observations in
// which nothing changes outside the window: the policy alone, driven by a simulated desktop, no
// toolkit and no window server. Each line shows the sequence, how many observations it has and
// the requests made (for the random sequences, the most any one of them drew).
//
// Usage: placement_sequences [RANDOM_SEQUENCES]   (default 200000)

#include "core/PlacementPolicy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

using namespace cubiscope;

namespace {

constexpr Rect Screen{0, 0, 1024, 768};
constexpr Margins Frame{2, 18, 2, 2};
constexpr Rect Tile{2, 18, 1020, 700}; // where a tiling window manager keeps the window

// Milliseconds between observations: a window manager's round trip.
constexpr std::int64_t Step = 10;

void stamp(Observation &now, std::int64_t time)
{
    now.time = time;
}

Observation shownAt(Rect client, Margins frame, std::uint32_t frameWindow)
{
    Observation now;
    now.desktop = {Screen, Screen, 1, std::nullopt, {}, 1, false};
    now.windowManager = 1;
    now.client = client;
    now.window.clientPosition = client.topLeft();
    now.window.frame = frame;
    now.frameWindow = frameWindow;
    return now;
}

bool isRequest(const Observation &now, const PlacementActions &actions)
{
    return (now.client && actions.place) || actions.maximise;
}

// The desktop's side: what the next observation shows, given the one before and what the window
// asked on it.
using Desktop = std::function<void(Observation &, const PlacementActions &, int)>;

struct Drawn {
    int requests = 0;
    // What the policy's bound allows for the sequence: MaxRequests, and MaxRequests more for each
    // whole QuietTime of each quiet spell (from one change observed to the next).
    std::int64_t allowed = PlacementPolicy::MaxRequests;
};

Drawn drive(
    Observation now, int observations, const Desktop &desktop,
    const std::function<std::int64_t(int)> &step = [](int) { return Step; })
{
    PlacementPolicy policy;
    Drawn drawn;
    std::int64_t time = 0;
    std::int64_t spellStart = 0;
    Observation before;
    for (int i = 0; i < observations; ++i) {
        time += step(i);
        stamp(now, time);
        Observation untimed = now;
        stamp(untimed, 0);
        if (i == 0 || !(untimed == before)) {
            if (i > 0)
                drawn.allowed += PlacementPolicy::MaxRequests *
                                 ((time - spellStart) / PlacementPolicy::QuietTime);
            spellStart = time;
        }
        before = untimed;
        const PlacementActions actions = policy.observe(now);
        drawn.requests += isRequest(now, actions) ? 1 : 0;
        desktop(now, actions, i);
    }
    drawn.allowed +=
        PlacementPolicy::MaxRequests * ((time - spellStart) / PlacementPolicy::QuietTime);
    return drawn;
}

void moveTo(Observation &now, Rect client)
{
    ++now.configures;
    now.client = client;
    now.window.clientPosition = client.topLeft();
}

} // namespace

int main(int argc, char **argv)
{
    const long sequences = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    std::printf("%-72s %12s %9s\n", "sequence, nothing changing outside the window", "observations",
                "requests");
    const auto row = [](const char *name, long observations, Drawn drawn) {
        std::printf("%-72s %12ld %9d\n", name, observations, drawn.requests);
    };

    // A window manager that does what it is asked, and nothing else.
    row("fixed desktop", 1000,
        drive(shownAt({0, 0, 1020, 750}, Frame, 7), 1000,
              [](Observation &now, const PlacementActions &actions, int) {
                  if (actions.place)
                      moveTo(now, *actions.place);
              }));

    // A tiling window manager answers each request by putting the window where it was asked and
    // then back in its tile; between the two the frame is read mid-resize.
    {
        bool owesTile = false;
        row("a tiling window manager re-tiling in two steps, the frame read between", 3000,
            drive(shownAt(Tile, Frame, 7), 3000,
                  [&owesTile](Observation &now, const PlacementActions &actions, int) {
                      if (actions.place) {
                          moveTo(now, *actions.place);
                          now.window.frame = Margins{2, 18, 2, 70};
                          owesTile = true;
                      } else if (owesTile) {
                          moveTo(now, Tile);
                          now.window.frame = Frame;
                          owesTile = false;
                      }
                  }));
    }

    // A tiling window manager that keeps the window in its tile, whose frame window's id or frame
    // margins read differently from one observation to the next.
    row("the frame window's id flickering between two values", 1000,
        drive(shownAt(Tile, Frame, 7), 1000, [](Observation &now, const PlacementActions &, int i) {
            now.frameWindow = i % 2 ? 7 : 8;
        }));
    row("the frame margins flickering between two values (read mid-resize)", 1000,
        drive(shownAt(Tile, Frame, 7), 1000, [](Observation &now, const PlacementActions &, int i) {
            now.window.frame = i % 2 ? Frame : Margins{2, 18, 2, 70};
        }));

    // Random sequences on one desktop that never changes: a window manager that obeys, insists,
    // moves the window, maximises it, answers with a configure that changes nothing, and whose
    // frame window and margins flicker, in any order. Dense: an observation every 0 to 50 ms;
    // with pauses: now and then a pause of up to 3 s, after which the policy may ask again.
    for (const bool pauses : {false, true}) {
        std::mt19937 random(20261218);
        Drawn most;
        long beyondBound = 0;
        for (long s = 0; s < sequences; ++s) {
            std::uniform_int_distribution<int> what(0, 7);
            std::uniform_int_distribution<int> offset(0, 300);
            std::uniform_int_distribution<std::int64_t> gap(0, 50);
            std::uniform_int_distribution<int> pause(0, 9);
            std::uniform_int_distribution<std::int64_t> pauseLength(0, 3000);
            const Drawn drawn = drive(
                shownAt(Tile, Frame, 7), 60,
                [&](Observation &now, const PlacementActions &actions, int) {
                    switch (what(random)) {
                    case 0:
                        if (actions.place)
                            moveTo(now, *actions.place);
                        break;
                    case 1:
                        moveTo(now, Tile);
                        break;
                    case 2:
                        moveTo(now, {offset(random), offset(random), 700, 500});
                        break;
                    case 3:
                        now.frameWindow = now.frameWindow == 7 ? 8 : 7;
                        break;
                    case 4:
                        now.window.frame =
                            now.window.frame == Frame ? Margins{2, 18, 2, 70} : Frame;
                        break;
                    case 5:
                        ++now.configures;
                        break;
                    case 6:
                        now.maximised = !now.maximised;
                        break;
                    default:
                        break;
                    }
                },
                [&](int) {
                    return pauses && pause(random) == 0 ? pauseLength(random) : gap(random);
                });
            most.requests = std::max(most.requests, drawn.requests);
            beyondBound += drawn.requests > drawn.allowed ? 1 : 0;
        }
        row(pauses ? "random sequences on one unchanging desktop, with pauses up to 3 s"
                   : "random sequences on one unchanging desktop, an observation every 0-50 ms",
            60, most);
        std::printf("%72s %ld sequences asked more than the bound allows\n", "", beyondBound);
    }
    std::printf("(random sequences: %ld each, 60 observations each; the most requests of any)\n",
                sequences);
    return 0;
}
