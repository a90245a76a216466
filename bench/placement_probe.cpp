// Watches the first top-level window of a program from the moment it is made: counts the
// ConfigureNotify events of the window and of the frame a window manager puts it in, and the
// moves of its client area on the screen, for a given time; then prints one line of figures.
// Started before the program, it says "ready" once it listens.
//
// Usage: placement_probe TITLE SECONDS
// Prints: configures=N moves=N client=X,Y,WxH outer=X,Y,WxH workarea=X,Y,WxH first=X,Y
// where outer is the window manager's frame window (the client where there is none) and the
// work area the root's _NET_WORKAREA (the screen where there is none).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    const Window root = DefaultRootWindow(display);
    // New top-level windows show as CreateNotify on the root; a reparented one as ReparentNotify.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    Window watched = 0;
    Window frame = 0;
    int configures = 0;
    int moves = 0;
    int lastX = 0, lastY = 0, firstX = 0, firstY = 0;
    bool placed = false;
    Clock::time_point start{};
    const auto clientPlace = [&](int &x, int &y) {
        Window child;
        XTranslateCoordinates(display, watched, root, 0, 0, &x, &y, &child);
    };
    const auto notePlace = [&] {
        int x = 0, y = 0;
        clientPlace(x, y);
        if (!placed) {
            placed = true;
            firstX = lastX = x;
            firstY = lastY = y;
        } else if (x != lastX || y != lastY) {
            ++moves;
            lastX = x;
            lastY = y;
        }
    };
    const int fd = ConnectionNumber(display);
    for (;;) {
        if (watched && Clock::now() - start > std::chrono::duration<double>(seconds))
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
        if (!watched && event.type == CreateNotify) {
            // Qt names its window before mapping it; the name may come a little after creation,
            // so every new window is watched for its name too.
            XSelectInput(display, event.xcreatewindow.window,
                         StructureNotifyMask | PropertyChangeMask);
            if (titled(display, event.xcreatewindow.window, title)) {
                watched = event.xcreatewindow.window;
                start = Clock::now();
            }
            continue;
        }
        if (!watched && event.type == PropertyNotify &&
            titled(display, event.xproperty.window, title)) {
            watched = event.xproperty.window;
            start = Clock::now();
            continue;
        }
        if (!watched)
            continue;
        if (event.type == ReparentNotify && event.xreparent.window == watched) {
            // The window manager's frame: its configures count too.
            frame = event.xreparent.parent == root ? 0 : event.xreparent.parent;
            if (frame)
                XSelectInput(display, frame, StructureNotifyMask);
            notePlace();
        } else if (event.type == ConfigureNotify && (event.xconfigure.window == watched ||
                                                     (frame && event.xconfigure.window == frame))) {
            ++configures;
            notePlace();
        } else if (event.type == MapNotify && event.xmap.window == watched) {
            notePlace();
        }
    }
    if (!watched) {
        std::printf("no window titled %s\n", title);
        return 1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, watched, &attributes);
    int x = 0, y = 0;
    clientPlace(x, y);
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
    const int outerWidth = frameAttributes.width + 2 * frameAttributes.border_width;
    const int outerHeight = frameAttributes.height + 2 * frameAttributes.border_width;
    long area[4] = {0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0)};
    cardinals(display, root, "_NET_WORKAREA", area, 4);
    std::printf("configures=%d moves=%d client=%d,%d,%dx%d outer=%d,%d,%dx%d "
                "workarea=%ld,%ld,%ldx%ld first=%d,%d\n",
                configures, moves, x, y, attributes.width, attributes.height, outerX, outerY,
                outerWidth, outerHeight, area[0], area[1], area[2], area[3], firstX, firstY);
    XCloseDisplay(display);
    return 0;
}
