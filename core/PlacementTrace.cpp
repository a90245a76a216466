/*
 * Turns an observation, or the actions that answer it, into one line of text with no newline at
 * its end. Both overloads append to a local stream and keep no state between calls. An
 * observation's optional values keep their key when empty, while flags and the parts of an action
 * show up only when set.
 */
#include "PlacementTrace.h"

#include <sstream>

namespace cubiscope {
namespace {

std::ostream &operator<<(std::ostream &out, const Rect &rect)
{
    // A negative number brings its own minus sign, so only the others need a plus: x = -5, y = 20
    // at 800 by 600 gives 800x600-5+20.
    return out << rect.width << 'x' << rect.height << (rect.x < 0 ? "" : "+") << rect.x
               << (rect.y < 0 ? "" : "+") << rect.y;
}

std::ostream &operator<<(std::ostream &out, const Margins &margins)
{
    return out << margins.left << ',' << margins.top << ',' << margins.right << ','
               << margins.bottom;
}

// The two operators above must stay ahead of this template, since argument-dependent lookup does
// not search the unnamed namespace.
template <typename T>
void optional(std::ostream &out, const char *name, const std::optional<T> &value)
{
    out << ' ' << name << '=';
    if (value)
        out << *value;
    else
        out << '-';
}

} // namespace

std::string describe(const Observation &observation)
{
    std::ostringstream out;
    const DesktopReport &desktop = observation.desktop;
    out << "at " << observation.time << " ms: screen=" << desktop.screen
        << " monitor=" << desktop.monitor << " monitors=" << desktop.monitors;
    optional(out, "workArea", desktop.workArea);
    // The edge picks its letter by position, 0 for L up to 3 for B, so its values must keep that
    // order.
    for (const Strut &strut : desktop.struts)
        out << " strut="
            << "LRTB"[strut.edge] << strut.area;
    out << " scale=" << desktop.scale;
    if (desktop.compositorPlaces)
        out << " compositorPlaces";
    optional(out, "client", observation.client);
    optional(out, "frame", observation.window.frame);
    if (observation.maximised)
        out << " maximised";
    out << " wm=" << observation.windowManager << " frameWindow=" << observation.frameWindow;
    if (observation.awaitingFrame)
        out << " awaitingFrame";
    out << " configures=" << observation.configures;
    return out.str();
}

std::string describe(const PlacementActions &actions)
{
    std::ostringstream out;
    out << "actions:";
    if (actions.place)
        out << " place=" << *actions.place << (actions.fixedSize ? " fixed" : " first");
    if (actions.maximise)
        out << " maximise";
    if (actions.unmaximise)
        out << " unmaximise";
    if (actions.layOut)
        out << " layOut=" << actions.layOut->width << 'x' << actions.layOut->height << '@'
            << actions.layOut->origin.x << ',' << actions.layOut->origin.y;
    if (actions.observeAgain)
        out << " observeAgain=" << *actions.observeAgain << "ms";
    // Tests the text itself, so an action printed above needs no entry here.
    if (out.str() == "actions:")
        out << " none";
    return out.str();
}

} // namespace cubiscope
