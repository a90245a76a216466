// Watches the first top-level window with a given title from the moment its program starts, for
// a given time: the ConfigureNotify events of the window and of the frame a window manager puts
// it in, the moves of its client area, the ConfigureWindow requests its own program makes of it
// (through the RECORD extension), and when the last of these came. SIGUSR1 marks the moment the
// desktop changes (a window manager started late or replaced, a dock added): what comes after it
// is counted again on its own. At the end it prints one line of figures, with where the window
// stands beside the free area as the program's own rules count them (the frame that shows, what
// the work area or the docks leave free) and whether every control lies on that free area.
// Started before the program, it says "ready" once it listens.
//
// Usage: placement_probe TITLE SECONDS   (TITLE: the window's title, or its class's name)
// Prints: configures=N moves=N requests=N settled=S after: configures=N moves=N requests=N
//         settled=S outer=X,Y,WxH free=X,Y,WxH controls=yes|no
// where settled is the time in seconds from the start (or from the mark) to the last event.
#include "core/Layout.h"
#include "core/WindowPlacement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <sys/select.h>
#include <vector>

using namespace cubiscope;

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t marked = 0;

void mark(int)
{
    marked = 1;
}

// A window of that title, or of that name in its class where it has no title (a minimal Qt
// window).
bool titled(Display *display, Window window, const char *title)
{
    char *name = nullptr;
    bool match = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
    const bool untitled = !name || !*name;
    if (name)
        XFree(name);
    XClassHint hint{};
    if (untitled && XGetClassHint(display, window, &hint)) {
        match = hint.res_name && std::strcmp(hint.res_name, title) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return match;
}

// A window's 32-bit property values; none where it has no such property.
std::optional<std::vector<std::uint32_t>> cardinals(Display *display, Window window,
                                                    const char *property)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) != Success ||
        !data || format != 32) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    std::vector<std::uint32_t> values;
    for (unsigned long i = 0; i < items; ++i)
        values.push_back(std::uint32_t(reinterpret_cast<long *>(data)[i]));
    XFree(data);
    return values;
}

// Windows come and go while they are watched: asking about one already gone is no failure.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Where a window stands on the screen, its border included.
std::optional<Rect> placeOf(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const int border = attributes.border_width;
    return Rect{x - border, y - border, attributes.width + 2 * border,
                attributes.height + 2 * border};
}

std::vector<Window> childrenOf(Display *display, Window window, Window *parent = nullptr)
{
    Window root, up;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &up, &children, &count))
        return {};
    if (parent)
        *parent = up;
    std::vector<Window> all(children, children + count);
    if (children)
        XFree(children);
    return all;
}

// What the desktop reports, as the program reads it: the work area, else the docks' struts and
// the rows that unmanaged bars keep.
DesktopReport desktopOf(Display *display)
{
    const Window root = DefaultRootWindow(display);
    const Rect screen{0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0)};
    DesktopReport desktop{screen, screen, 1, std::nullopt, {}, 1, false};
    if (const auto area = cardinals(display, root, "_NET_WORKAREA"); area && area->size() >= 4)
        desktop.workArea = Rect{int((*area)[0]), int((*area)[1]), int((*area)[2]), int((*area)[3])};
    std::vector<Window> windows = childrenOf(display, root);
    const std::size_t onRoot = windows.size();
    for (std::size_t i = 0; i < onRoot; ++i)
        for (Window inner : childrenOf(display, windows[i]))
            windows.push_back(inner);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Window window = windows[i];
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        auto strut = cardinals(display, window, "_NET_WM_STRUT_PARTIAL");
        if (!strut)
            strut = cardinals(display, window, "_NET_WM_STRUT");
        if (!strut && i < onRoot && attributes.override_redirect) {
            const Rect stands{attributes.x, attributes.y, attributes.width, attributes.height};
            if (const std::optional<Strut> bar = barStrut(stands, screen))
                desktop.struts.push_back(*bar);
        }
        if (!strut)
            continue;
        for (const Strut &s :
             strutsOf(*strut, screen.width, screen.height, placeOf(display, window)))
            desktop.struts.push_back(s);
    }
    return desktop;
}

// What is counted of the window, from the start and again from the mark.
struct Figures {
    int configures = 0;
    int moves = 0;
    int requests = 0;
    Clock::time_point last;
};

std::string rectangle(Rect r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The ConfigureWindow and CreateWindow requests of every client, as RECORD reports them.
struct Request {
    Clock::time_point at;
    XID client;
    int opcode;
    Window window;
};
std::vector<Request> recorded;

void intercepted(XPointer, XRecordInterceptData *data)
{
    if (data->category == XRecordFromClient && data->data_len >= 2) {
        const unsigned char *bytes = data->data;
        std::uint32_t window = 0;
        std::memcpy(&window, bytes + 4, sizeof window);
        recorded.push_back({Clock::now(), data->id_base, bytes[0], window});
    }
    XRecordFreeData(data);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE SECONDS\n", argv[0]);
        return 2;
    }
    const char *title = argv[1];
    const double seconds = std::atof(argv[2]);
    Display *display = XOpenDisplay(nullptr);
    Display *recording = XOpenDisplay(nullptr);
    if (!display || !recording) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    std::signal(SIGUSR1, mark);
    const Window root = DefaultRootWindow(display);
    // New top-level windows show as CreateNotify on the root; a reparented one as ReparentNotify.
    XSelectInput(display, root, SubstructureNotifyMask);
    int major = 0, minor = 0;
    XRecordContext context = 0;
    if (XRecordQueryVersion(recording, &major, &minor)) {
        XRecordRange *range = XRecordAllocRange();
        range->core_requests.first = X_CreateWindow;
        range->core_requests.last = X_ConfigureWindow;
        XRecordClientSpec clients = XRecordAllClients;
        context = XRecordCreateContext(recording, 0, &clients, 1, &range, 1);
        XFree(range);
        XRecordEnableContextAsync(recording, context, intercepted, nullptr);
    }
    XSync(display, False);
    const Clock::time_point start = Clock::now();
    std::printf("ready\n");
    std::fflush(stdout);

    // Every new window is watched from its making: the program makes windows under its title
    // that never show (its client leader), so the one watched is the first of them to be mapped.
    struct Watch {
        Window frame = 0;
        Figures all, after;
        bool placed = false;
        int lastX = 0, lastY = 0;
    };
    std::map<Window, Watch> candidates;
    Window watched = 0;
    std::optional<Clock::time_point> markedAt;
    const auto note = [&](Watch &w) {
        const Clock::time_point now = Clock::now();
        w.all.last = now;
        if (markedAt)
            w.after.last = now;
    };
    const auto notePlace = [&](Window window, Watch &w) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        if (w.placed && (x != w.lastX || y != w.lastY)) {
            ++w.all.moves;
            if (markedAt)
                ++w.after.moves;
        }
        w.placed = true;
        w.lastX = x;
        w.lastY = y;
        note(w);
    };
    const int fds[] = {ConnectionNumber(display), ConnectionNumber(recording)};
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (marked && !markedAt)
            markedAt = Clock::now();
        if (context)
            XRecordProcessReplies(recording);
        if (!XPending(display)) {
            fd_set in;
            FD_ZERO(&in);
            for (int fd : fds)
                FD_SET(fd, &in);
            timeval wait{0, 20000};
            select(std::max(fds[0], fds[1]) + 1, &in, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && !watched) {
            XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            candidates[event.xcreatewindow.window];
            continue;
        }
        // The window itself, or the frame a window manager put it in.
        Window window = event.xany.window;
        if (event.type == ConfigureNotify)
            window = event.xconfigure.window;
        auto found = candidates.find(window);
        if (found == candidates.end())
            found = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const auto &c) { return c.second.frame == window; });
        if (found == candidates.end() || (watched && found->first != watched))
            continue;
        Watch &w = found->second;
        if (event.type == ReparentNotify && event.xreparent.window == found->first) {
            w.frame = event.xreparent.parent == root ? 0 : event.xreparent.parent;
            if (w.frame)
                XSelectInput(display, w.frame, StructureNotifyMask);
            notePlace(found->first, w);
        } else if (event.type == ConfigureNotify) {
            ++w.all.configures;
            if (markedAt)
                ++w.after.configures;
            notePlace(found->first, w);
        } else if (event.type == MapNotify && event.xmap.window == found->first && !watched &&
                   titled(display, found->first, title)) {
            watched = found->first;
            notePlace(found->first, w);
        }
    }
    if (context) {
        XRecordProcessReplies(recording);
        XRecordDisableContext(display, context);
        XRecordFreeContext(display, context);
    }
    if (!watched) {
        std::printf("no window titled %s\n", title);
        return 1;
    }
    Watch &w = candidates[watched];
    // The program's own requests to place or size its window: from the client that made it.
    const auto made = std::find_if(recorded.begin(), recorded.end(), [&](const Request &r) {
        return r.opcode == X_CreateWindow && r.window == watched;
    });
    for (const Request &r : recorded)
        if (made != recorded.end() && r.opcode == X_ConfigureWindow && r.window == watched &&
            r.client == made->client) {
            ++w.all.requests;
            w.all.last = std::max(w.all.last, r.at);
            if (markedAt && r.at >= *markedAt) {
                ++w.after.requests;
                w.after.last = std::max(w.after.last, r.at);
            }
        }

    // Where the window stands, with the frame that shows round it.
    const std::optional<Rect> client = placeOf(display, watched);
    Window frameWindow = watched;
    Window holding = watched; // the frame's child on the way to the client
    for (;;) {
        Window parent = 0;
        childrenOf(display, frameWindow, &parent);
        if (parent == root || !parent)
            break;
        holding = frameWindow;
        frameWindow = parent;
    }
    FrameReport frame;
    if (const auto extents = cardinals(display, watched, "_NET_FRAME_EXTENTS");
        extents && extents->size() == 4)
        frame.reported =
            Margins{int((*extents)[0]), int((*extents)[2]), int((*extents)[1]), int((*extents)[3])};
    if (frameWindow != watched) {
        frame.frameWindow = placeOf(display, frameWindow);
        for (Window part : childrenOf(display, frameWindow))
            if (part != holding)
                if (const std::optional<Rect> at = placeOf(display, part))
                    frame.frameParts.push_back(*at);
    }
    const Rect shown = client.value_or(Rect{});
    const Margins margins = visibleFrame(frame, shown).value_or(Margins{});
    const Rect outer{shown.x - margins.left, shown.y - margins.top,
                     shown.width + margins.left + margins.right,
                     shown.height + margins.top + margins.bottom};
    const Rect free = freeArea(desktopOf(display));

    // Every control, laid out for the client size, on the free area and in the client area.
    const LayoutSize size = layoutSize(outer.width, outer.height, margins.left + margins.right,
                                       margins.top + margins.bottom);
    const MainLayout layout = mainLayout(size.width, size.height);
    bool controls = true;
    for (const Rect &control : {layout.buttonPanel, layout.erasePanel, layout.controlPanel,
                                layout.exit.translated(layout.controlPanel.topLeft())}) {
        const Rect at = control.translated(shown.topLeft());
        controls = controls && at.intersected(free) == at && at.intersected(shown) == at;
    }
    const auto since = [](Clock::time_point from, Clock::time_point to) {
        return std::max(std::chrono::duration<double>(to - from).count(), 0.0);
    };
    std::printf("configures=%d moves=%d requests=%d settled=%.3f after: configures=%d moves=%d "
                "requests=%d settled=%.3f outer=%s free=%s controls=%s\n",
                w.all.configures, w.all.moves, w.all.requests, since(start, w.all.last),
                w.after.configures, w.after.moves, w.after.requests,
                markedAt ? since(*markedAt, w.after.last) : 0.0, rectangle(outer).c_str(),
                rectangle(free).c_str(), controls ? "yes" : "no");
    XCloseDisplay(recording);
    XCloseDisplay(display);
    return 0;
}
