#pragma once

// What the X server says about its windows, asked over one connection of the tests' own: which
// windows show with a given title or class, which one has the keyboard, where a window stands,
// its parent, and properties such as the work area.

#include "core/Geometry.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace cubiscope::test {

using WindowId = std::uint32_t;

class XWindows {
public:
    // Connects to the display on first use, and again after the connection broke.
    explicit XWindows(std::string display);
    ~XWindows();
    XWindows(const XWindows &) = delete;
    XWindows &operator=(const XWindows &) = delete;

    // The viewable windows whose title (WM_NAME) or class (WM_CLASS) matches `pattern`, an
    // extended regular expression in any case, in the order in which xdotool's search lists
    // them: each level of the window tree from the bottom of its stack up, then the levels
    // below, so that the newest window of an application comes last. Of a window and one inside
    // it that both match (a frame titled like its client), only the inner one.
    enum class Match { Title, Class };
    std::vector<WindowId> search(const std::string &pattern, Match match = Match::Title);

    // The window that has the keyboard, as the top-level client that holds it: the nearest
    // window up from the focus that a window manager marked as a client (WM_STATE), or the
    // focus itself where none is marked; 0 when there is none.
    WindowId focus();

    // Where a window stands on the screen, its border excluded; nothing for no such window.
    std::optional<Rect> place(WindowId window);
    // The border the server draws round the window itself (a window manager that frames
    // nothing may give a client one); 0 for none or no such window.
    int border(WindowId window);
    // Whether the window shows: it and every window it is in are mapped.
    bool viewable(WindowId window);
    // The window's parent; 0 for the root window or no such window.
    WindowId parent(WindowId window);
    // The window's own windows, bottom first; none for no such window.
    std::vector<WindowId> children(WindowId window);
    WindowId root();

    // A property of 32-bit numbers (CARDINAL, WINDOW), empty when the window has none.
    std::vector<std::uint32_t> numbers(WindowId window, const std::string &property);

    // Sends `window` the desktop's ping (_NET_WM_PING), as a window manager does to tell a window
    // that hangs, and waits up to `timeout` for its answer; whether it came.
    bool answersPing(WindowId window, std::chrono::milliseconds timeout);

private:
    bool connected();
    std::uint32_t atom(const std::string &name);
    void searchBelow(WindowId window, const void *regex, Match match, std::vector<WindowId> &found);

    std::string m_display;
    xcb_connection_t *m_connection = nullptr;
    WindowId m_root = 0;
    std::uint32_t m_pings = 0;
};

} // namespace cubiscope::test
