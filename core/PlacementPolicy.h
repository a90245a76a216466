#pragma once

#include "Geometry.h"
#include "Layout.h"
#include "WindowPlacement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cubiscope {

// What the desktop shows of itself and of the main window at one moment, as the platform's
// adapter gathers it: positions and sizes in device pixels.
struct Observation {
    DesktopReport desktop;
    WindowReport window;        // the frame and where the client area stands
    std::optional<Rect> client; // the client area on the screen; none until it is shown
    bool maximised = false;     // the desktop shows the window maximised or full-screen
    // The window manager that runs now (0 for none; another number for another one) and the frame
    // window it put the main window in: either changing is a change of the desktop.
    std::uint32_t windowManager = 0;
    std::uint32_t frameWindow = 0;
    bool awaitingFrame = false; // a window manager runs but has not framed the window yet
    // How many times the desktop has configured the window so far, where the platform tells: a
    // window manager that will not do what it is asked says so with a configure that changes
    // nothing.
    std::uint32_t configures = 0;
    // When it was observed: milliseconds on a clock that never goes back.
    std::int64_t time = 0;
    friend bool operator==(const Observation &, const Observation &) = default;
};

// What the main window is to do about what it has observed; nothing where every field is empty.
struct PlacementActions {
    std::optional<Rect> place;        // ask for this client area, in device pixels (a whole
                                      //   number of logical pixels across),
    bool fixedSize = true;            //   as a fixed size (or only as a first size)
    bool maximise = false;            // ask to be maximised
    bool unmaximise = false;          // leave the maximised or full-screen state, to take place
    std::optional<LayoutSize> layOut; // lay the window out for this size
    // Observe again after this many milliseconds, whether or not anything happens meanwhile: the
    // desktop changed in a burst, and gets a new budget if it has been quiet since.
    std::optional<std::int64_t> observeAgain;
    friend bool operator==(const PlacementActions &, const PlacementActions &) = default;
};

// The window server the program runs on, as far as placing windows goes.
enum class WindowServer { X11, Xwayland, Wayland, Other };

// Whether the compositor alone places windows on `desktop`: a Wayland compositor always; through
// Xwayland, one that says nothing of what its panels keep (sway), which places and tiles windows
// itself, beside them.
bool compositorPlaces(WindowServer server, const DesktopReport &desktop);

// The frame round the main window as an observation tells of it, from what the window server
// reports: once the window is shown, the frame that shows (see visibleFrame), before that, the
// one the window manager told of; no frame at all where no window manager runs. A window manager
// that runs and tells of no frame round the shown window has not framed it yet.
struct ObservedFrame {
    std::optional<Margins> frame;
    bool awaitingFrame = false;
};
ObservedFrame observedFrame(const FrameReport &frame, std::optional<Rect> client,
                            bool windowManager);

// The placement policy: what the main window asks of the desktop, and when, on any platform.
// Before it is shown it takes the place that placeWindow() gives (where the compositor places
// windows, it asks to be maximised instead). Once shown it asks again only when the desktop
// changes under it (a window manager comes, goes or is replaced, the frame, the free area or the
// monitor changes) or someone else moves or resizes it after it has settled, at most
// MaxRequests times for each such change, and never again for an answer already given: a
// request the desktop has not answered yet, or answered by putting the window where it stands
// now. A compositor that has not maximised the window when asked keeps it as it sees fit (a
// tiling one tiles it), and is not asked again for that desktop; moves by someone else are
// answered MaxRequests times, then left alone. Where the desktop insists on another size or
// place, the window takes it and is laid out for the part of it on the free area, so that every
// control stays reachable.
//
// The budget: a change of the desktop that comes while the budget for the desktop before is
// still being spent (a burst of changes: a window manager replaced, then its bar started; the
// desktop's own answers to a request, as a tiling window manager re-tiling in two steps; a frame
// read in the middle of a resize; a frame window's id or margins that flicker) is answered from
// what is left, never with a new budget.
// A new one comes only after a quiet spell: at least QuietTime in which nothing observed has
// changed, since the last new budget too. It comes then for a desktop other than the one the
// last budget was for, at the change that ends the spell or, for a desktop that came in a burst,
// at the first look once it has been quiet that long (the policy asks for that look:
// PlacementActions::observeAgain); or for a move by someone else that ends the spell. So, for
// any sequence of observations, where the changes observed cut the time from the first
// observation to the last into quiet spells of lengths L1, L2, ...:
//
//     requests <= MaxRequests * (1 + floor(L1 / QuietTime) + floor(L2 / QuietTime) + ...)
//
// (no more than MaxRequests while the desktop is never quiet that long), and within any span of
// time T, since new budgets are at least QuietTime apart:
//
//     requests <= MaxRequests * (2 + floor(T / QuietTime))
//
// A request is a place asked for once the window is shown, or to be maximised.
class PlacementPolicy {
public:
    static constexpr int MaxRequests = 3;
    static constexpr std::int64_t QuietTime = 500; // milliseconds

    PlacementActions observe(const Observation &now);

private:
    // What is asked of the desktop: a place and size, or to be maximised.
    struct Request {
        std::optional<Rect> place; // none: to be maximised
        friend bool operator==(const Request &, const Request &) = default;
    };
    // Where the window stands and how: the situation that answers a request.
    struct Situation {
        std::optional<Rect> client;
        bool maximised = false;
        friend bool operator==(const Situation &, const Situation &) = default;
    };
    struct Answer {
        Request request;
        Situation situation;
        bool given = true; // where the desktop put the window, or where it stood when asked
        friend bool operator==(const Answer &, const Answer &) = default;
    };
    // What tells one desktop from another: a change of any of it is a change of the desktop.
    struct Desktop {
        DesktopReport report;
        std::optional<Margins> frame;
        std::uint32_t windowManager = 0;
        std::uint32_t frameWindow = 0;
        friend bool operator==(const Desktop &, const Desktop &) = default;
    };

    // Where the desktop last put the client area in answer to `request`, if it has answered.
    std::optional<Point> givenPlace(const Request &request) const;
    // Whether the desktop has answered `request` by putting the window so, or the window stood so
    // when it asked.
    bool answered(const Request &request, const Situation &situation) const;
    void ask(PlacementActions &actions, const Request &request, const Observation &now);
    void layOut(PlacementActions &actions, LayoutSize size);
    void newBudget(std::int64_t time);
    void settleOn(PlacementActions &actions, const Desktop &identity, std::int64_t time);

    std::optional<Desktop> m_desktop;      // the desktop the budget is for
    std::optional<Observation> m_previous; // the observation before, its time left out
    std::int64_t m_quietSince = 0;         // the last change observed or new budget
    int m_requestsLeft = MaxRequests;
    int m_movesLeft = MaxRequests; // moves by someone else that may still be answered
    bool m_settled = false;        // the window stood where it belongs when last observed
    bool m_movePending = false;    // moved by someone else in a burst: answered once it is over
    std::optional<Answer> m_last;  // the last request, with the situation it was made in
    std::uint32_t m_lastConfigures = 0; // and the configures until then
    bool m_lastAnswered = false;
    std::vector<Answer> m_answers; // what the desktop has made of each request
    std::optional<Rect> m_shownAt; // the place taken before the window was shown
    std::optional<LayoutSize> m_laidOutFor;
};

} // namespace cubiscope
