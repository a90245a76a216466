#include "PlacementPolicy.h"

#include <algorithm>

namespace cubiscope {

bool compositorPlaces(WindowServer server, const DesktopReport &desktop)
{
    return server == WindowServer::Wayland ||
           (server == WindowServer::Xwayland && !desktop.workArea);
}

ObservedFrame observedFrame(const FrameReport &frame, std::optional<Rect> client,
                            bool windowManager)
{
    ObservedFrame observed;
    observed.frame = client ? visibleFrame(frame, *client) : frame.reported;
    if (!observed.frame && !windowManager)
        observed.frame = Margins{};
    observed.awaitingFrame = client && !observed.frame;
    return observed;
}

PlacementActions PlacementPolicy::observe(const Observation &now)
{
    PlacementActions actions;
    const DesktopReport &desktop = now.desktop;
    const bool compositorPlaces = desktop.compositorPlaces;
    // Where the compositor places windows, the frame is the toolkit's own and changes nothing.
    const Desktop identity{desktop, compositorPlaces ? std::nullopt : now.window.frame,
                           now.windowManager, now.frameWindow};
    // A new budget only after a quiet spell (see the class's comment): the time since the last
    // change observed, request or new budget.
    Observation untimed = now;
    untimed.time = 0;
    const bool first = !m_previous;
    const bool changed = !first && untimed != *m_previous;
    const bool quiet = !first && now.time - m_quietSince >= QuietTime;
    if (first || changed)
        m_quietSince = now.time;
    m_previous = untimed;
    if (first) {
        m_desktop = identity;
    } else if (identity != m_desktop && quiet) {
        m_desktop = identity;
        newBudget(now.time);
        m_movesLeft = MaxRequests;
        m_settled = false;
        // Changed after a quiet spell, the desktop's answers so far were another desktop's;
        // settled after a burst of changes, they are the answers of the desktop it settled in.
        if (changed) {
            m_last.reset();
            m_answers.clear();
        }
    }
    const Units units = desktop.units();
    const Situation situation{now.client, now.maximised};
    // The first situation other than the one a request was made in, or the first configure since,
    // is the desktop's answer.
    if (m_last && !m_lastAnswered &&
        (situation != m_last->situation || now.configures != m_lastConfigures)) {
        m_answers.push_back({m_last->request, situation, true});
        m_lastAnswered = true;
        // Put where it asked to be, the window stands there in answer to that request, not to
        // any asked from there before (a frame that changed in between asked for another size):
        // those may be asked again from there.
        if (m_last->request.place && !situation.maximised &&
            situation.client == *m_last->request.place)
            std::erase_if(m_answers, [&](const Answer &answer) {
                return !answer.given && answer.situation == situation &&
                       answer.request != m_last->request;
            });
    }

    // The whole free area from its top-left corner; where the desktop has answered that request by
    // putting the window a little further in, the free area from there on (see windowArea), unless
    // the window has come to the corner since.
    WindowReport there = now.window;
    there.clientPosition.reset();
    WindowTarget target = placeWindow(desktop, there);
    const bool atCorner = now.client && *now.client == target.client;
    if (const std::optional<Point> insisted = givenPlace(Request{target.client});
        insisted && !compositorPlaces && !atCorner) {
        there.clientPosition = insisted;
        target = placeWindow(desktop, there);
    }
    const Request request = compositorPlaces ? Request{} : Request{target.client};
    if (!now.client) {
        // Shown first where it belongs, so that the desktop need not move or resize it once it is
        // on the screen. That is no request to the desktop yet, except to be maximised.
        if (m_shownAt != target.client) {
            m_shownAt = target.client;
            actions.place = target.client;
            actions.fixedSize = !compositorPlaces;
            actions.unmaximise = now.maximised && !compositorPlaces;
        }
        if (compositorPlaces && !m_last)
            ask(actions, request, now);
        layOut(actions, target.layout);
        settleOn(actions, identity, now.time);
        return actions;
    }

    const bool inPlace =
        compositorPlaces ? now.maximised : *now.client == target.client && !now.maximised;
    // Moved or resized by someone else once it had settled: that is a change too, a bounded
    // number of times. A move in the midst of a burst of changes is answered once the burst is
    // over (another look comes then), never forgotten.
    if (inPlace) {
        m_movePending = false;
    } else if ((m_settled || m_movePending) && !quiet) {
        m_movePending = true;
    } else if (m_settled || m_movePending) {
        m_movePending = false;
        if (m_movesLeft > 0) {
            newBudget(now.time);
            --m_movesLeft;
        } else {
            m_requestsLeft = 0;
        }
    }
    m_settled = inPlace;
    // Never again for a request not answered yet either: where the window stood when it asked
    // counts as an answer (see ask), until the desktop's own comes.
    const bool framed = compositorPlaces || !now.awaitingFrame;
    if (!inPlace && framed && m_requestsLeft > 0 && !answered(request, situation))
        ask(actions, request, now);
    layOut(actions, layoutFor(desktop, now.window, units.logicalFloor(now.client->width),
                              units.logicalFloor(now.client->height)));
    settleOn(actions, identity, now.time);
    return actions;
}

void PlacementPolicy::newBudget(std::int64_t time)
{
    m_requestsLeft = MaxRequests;
    m_quietSince = time; // new budgets are a quiet spell apart
}

void PlacementPolicy::settleOn(PlacementActions &actions, const Desktop &identity,
                               std::int64_t time)
{
    // A desktop that changed in a burst gets its budget once it has been quiet for a while:
    // another look then tells whether it has been.
    if (identity != m_desktop || m_movePending)
        actions.observeAgain = QuietTime - (time - m_quietSince);
}

std::optional<Point> PlacementPolicy::givenPlace(const Request &request) const
{
    const auto found = std::find_if(m_answers.rbegin(), m_answers.rend(), [&](const Answer &a) {
        return a.given && a.request == request && a.situation.client;
    });
    if (found == m_answers.rend())
        return std::nullopt;
    return found->situation.client->topLeft();
}

bool PlacementPolicy::answered(const Request &request, const Situation &situation) const
{
    // A compositor that did not maximise the window when asked will not: it keeps the window as
    // it sees fit (tiled), and the window takes that.
    return std::any_of(m_answers.begin(), m_answers.end(), [&](const Answer &answer) {
        return answer.request == request && (!request.place || answer.situation == situation);
    });
}

void PlacementPolicy::ask(PlacementActions &actions, const Request &request, const Observation &now)
{
    const Situation situation{now.client, now.maximised};
    --m_requestsLeft;
    m_last = Answer{request, situation};
    m_lastConfigures = now.configures;
    m_lastAnswered = false;
    // Back where it was asked from, the window has had its answer.
    if (situation.client)
        m_answers.push_back({request, situation, false});
    if (request.place) {
        actions.place = request.place;
        actions.fixedSize = true;
        actions.unmaximise = now.maximised; // a maximised window keeps the size it was given
    } else {
        actions.maximise = true;
    }
}

void PlacementPolicy::layOut(PlacementActions &actions, LayoutSize size)
{
    if (m_laidOutFor == size)
        return;
    m_laidOutFor = size;
    actions.layOut = size;
}

} // namespace cubiscope
