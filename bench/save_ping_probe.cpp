// Times the main window's answers to the desktop's pings (_NET_WM_PING) while it saves. With no
// window manager, the window's client area is at (0, 0).
//
// Usage: save_ping_probe where
//          prints the centre of Save Image on a SCREEN_WIDTH × SCREEN_HEIGHT screen, as "X Y"
//        save_ping_probe ping FILE SIZE
//          pings the window captioned "Cubiscope" every 50 ms until FILE holds SIZE bytes, and
//          half a second more, then waits up to 10 s for the answers still missing; prints
//          "pings N answered N longest MS ms" (a ping never answered counts with its age at the
//          end)   (on DISPLAY)
#include "core/Layout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace cubiscope;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

Window findWindow(Display *display, const char *caption)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    long largest = 0; // the toolkit's group leader bears the caption too, at 1 × 1
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        char *name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, caption) == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable &&
            long(attributes.width) * attributes.height > largest) {
            found = children[i];
            largest = long(attributes.width) * attributes.height;
        }
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

long fileSize(const char *path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0 ? long(info.st_size) : -1;
}

int ping(const char *file, long size)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = findWindow(display, "Cubiscope");
    if (!window) {
        std::fprintf(stderr, "no window captioned Cubiscope\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask); // where the toolkit sends its answers
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    std::vector<Clock::time_point> sent;
    std::vector<double> answered; // milliseconds, by ping; negative while unanswered
    Clock::time_point done{};
    bool finished = false;
    for (Clock::time_point next = Clock::now();;) {
        const Clock::time_point now = Clock::now();
        if (!finished && fileSize(file) >= size) {
            finished = true;
            done = now;
        }
        // Once the file is whole: until every ping has its answer, for ten seconds at most.
        if (finished && now - done > std::chrono::milliseconds(500) &&
            (std::count(answered.begin(), answered.end(), -1.0) == 0 ||
             now - done > std::chrono::seconds(10)))
            break;
        if (!finished && now >= next) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(pingAtom);
            event.xclient.data.l[1] = long(sent.size()); // the time field, echoed back
            event.xclient.data.l[2] = long(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            sent.push_back(now);
            answered.push_back(-1);
            next = now + std::chrono::milliseconds(50);
        }
        while (XPending(display)) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                Atom(event.xclient.data.l[0]) == pingAtom) {
                const auto index = std::size_t(event.xclient.data.l[1]);
                if (index < sent.size() && answered[index] < 0)
                    answered[index] =
                        std::chrono::duration<double, std::milli>(Clock::now() - sent[index])
                            .count();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const Clock::time_point end = Clock::now();
    double longest = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        count += answered[i] >= 0;
        const double ms = answered[i] >= 0
                              ? answered[i]
                              : std::chrono::duration<double, std::milli>(end - sent[i]).count();
        longest = std::max(longest, ms);
    }
    std::printf("pings %zu answered %zu longest %.0f ms\n", sent.size(), count, longest);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "where") == 0) {
        const MainLayout layout = mainLayout(ScreenWidth, ScreenHeight);
        const Rect button = layout.saveImage.translated(layout.controlPanel.topLeft());
        std::printf("%d %d\n", button.x + button.width / 2, button.y + button.height / 2);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "ping") == 0)
        return ping(argv[2], std::atol(argv[3]));
    std::fprintf(stderr, "usage: save_ping_probe where | ping FILE SIZE\n");
    return 2;
}
