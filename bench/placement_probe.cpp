// Watches the first top-level window of a program from the moment it is made: counts the
// ConfigureNotify events of the window and of the frame a window manager puts it in, and the
// moves of its client area on the screen, for a given time; then prints one line of figures.
// Started before the program, it says "ready" once it listens.
//
// Usage: placement_probe TITLE SECONDS
// Prints: configures=N moves=N client=X,Y,WxH outer=X,Y,WxH workarea=X,Y,WxH first=X,Y
// where outer is the frame as the window manager reports it (_NET_FRAME_EXTENTS), else its frame
// window (the client where there is none), and the work area the root's _NET_WORKAREA (the screen
// where there is none).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/select.h>

namespace {

using Clock = std::chrono::steady_clock;

bool titled(Display *display, Window window, const char *title)
{
    char *name = nullptr;
    const bool match = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return match;
}

// The window's 32-bit property values, at most `count`; how many it has.
int cardinals(Display *display, Window window, const char *property, long *values, int count)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, count, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
        !data)
        return 0;
    const int n = format == 32 ? static_cast<int>(items) : 0;
    for (int i = 0; i < n && i < count; ++i)
        values[i] = reinterpret_cast<long *>(data)[i];
    XFree(data);
    return n;
}

// Windows come and go while they are watched: asking about one already gone is no failure.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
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
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    // New top-level windows show as CreateNotify on the root; a reparented one as ReparentNotify.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    // Every new window is watched from its making: the program makes windows under its title
    // that never show (its client leader), so the one watched is the first of them to be mapped.
    struct Watch {
        Clock::time_point made;
        Window frame = 0;
        int configures = 0;
        int moves = 0;
        bool placed = false;
        int firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    };
    std::map<Window, Watch> candidates;
    Window watched = 0;
    const auto clientPlace = [&](Window window, int &x, int &y) {
        Window child;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    };
    const auto notePlace = [&](Window window, Watch &w) {
        int x = 0, y = 0;
        clientPlace(window, x, y);
        if (!w.placed) {
            w.placed = true;
            w.firstX = w.lastX = x;
            w.firstY = w.lastY = y;
        } else if (x != w.lastX || y != w.lastY) {
            ++w.moves;
            w.lastX = x;
            w.lastY = y;
        }
    };
    const int fd = ConnectionNumber(display);
    for (;;) {
        if (watched &&
            Clock::now() - candidates[watched].made > std::chrono::duration<double>(seconds))
            break;
        if (!XPending(display)) {
            fd_set in;
            FD_ZERO(&in);
            FD_SET(fd, &in);
            timeval wait{0, 20000};
            select(fd + 1, &in, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && !watched) {
            XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            candidates[event.xcreatewindow.window].made = Clock::now();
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
            ++w.configures;
            notePlace(found->first, w);
        } else if (event.type == MapNotify && event.xmap.window == found->first && !watched &&
                   titled(display, found->first, title)) {
            watched = found->first;
            notePlace(found->first, w);
        }
    }
    if (!watched) {
        std::printf("no window titled %s\n", title);
        return 1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, watched, &attributes);
    const Watch &w = candidates[watched];
    int x = 0, y = 0;
    clientPlace(watched, x, y);
    // The frame: the window's ancestor just below the root.
    Window outer = watched;
    for (;;) {
        Window rootReturn, parent;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, outer, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        outer = parent;
    }
    XWindowAttributes frameAttributes;
    XGetWindowAttributes(display, outer, &frameAttributes);
    int outerX = x, outerY = y;
    if (outer != watched) {
        Window child;
        XTranslateCoordinates(display, outer, root, 0, 0, &outerX, &outerY, &child);
        outerX -= frameAttributes.border_width;
        outerY -= frameAttributes.border_width;
    }
    int outerWidth = frameAttributes.width + 2 * frameAttributes.border_width;
    int outerHeight = frameAttributes.height + 2 * frameAttributes.border_width;
    // Where the window manager says how wide its frame is, that counts: some frame windows hold
    // invisible borders or shadows too. A frame window wider than that by the same few pixels on
    // every side has a border that the report leaves out (xfwm4), and counts whole.
    long extents[4];
    if (cardinals(display, watched, "_NET_FRAME_EXTENTS", extents, 4) == 4) {
        const int left = x - static_cast<int>(extents[0]);
        const int top = y - static_cast<int>(extents[2]);
        const int width = attributes.width + static_cast<int>(extents[0] + extents[1]);
        const int height = attributes.height + static_cast<int>(extents[2] + extents[3]);
        const int border = left - outerX;
        const bool hiddenBorder = border > 0 && border <= 8 && top - outerY == border &&
                                  outerWidth - width == 2 * border &&
                                  outerHeight - height == 2 * border;
        if (!hiddenBorder) {
            outerX = left;
            outerY = top;
            outerWidth = width;
            outerHeight = height;
        }
    }
    long area[4] = {0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0)};
    cardinals(display, root, "_NET_WORKAREA", area, 4);
    std::printf("configures=%d moves=%d client=%d,%d,%dx%d outer=%d,%d,%dx%d "
                "workarea=%ld,%ld,%ldx%ld first=%d,%d\n",
                w.configures, w.moves, x, y, attributes.width, attributes.height, outerX, outerY,
                outerWidth, outerHeight, area[0], area[1], area[2], area[3], w.firstX, w.firstY);
    XCloseDisplay(display);
    return 0;
}
