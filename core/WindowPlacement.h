#pragma once

#include "Geometry.h"
#include "Layout.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cubiscope {

// The rule by which the main window finds its place: a pure function of what the desktop
// reports. Everything here is in device pixels as the window server counts them, except where a
// field says logical pixels (device pixels divided by the whole scale factor), which is what the
// toolkit's windows are placed and laid out in.

// The widths of a window's frame and title bar on each side.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend constexpr bool operator==(Margins, Margins) = default;
};

// The part of the screen that a dock (a panel, a task bar) keeps for itself along one edge of the
// whole screen.
struct Strut {
    enum Edge { Left, Right, Top, Bottom } edge = Left;
    Rect area;
    friend constexpr bool operator==(Strut, Strut) = default;
};

// A dock's _NET_WM_STRUT_PARTIAL (12 values) or _NET_WM_STRUT (4 values) as the parts of a
// screen of this size that it keeps; nothing for anything else. Where the dock's window stands
// further in than its strut says (i3 stacks the docks along one edge), it keeps the screen from
// there out to the edge, as long as it stands on that edge's half of the screen; where it stands
// away from all it keeps (awesome keeps tint2 below its own bar at the top, while tint2's strut
// keeps the bottom), it keeps the screen from the nearer edge along which it runs to it as well.
std::vector<Strut> strutsOf(const std::vector<std::uint32_t> &property, int screenWidth,
                            int screenHeight, std::optional<Rect> dock = std::nullopt);

// What a window manager's own bar keeps where it sets no strut for it (dwm's): a window that no
// window manager manages, as wide as the monitor and at most a quarter as tall, along the
// monitor's top or bottom edge, keeps its rows there; nothing for any other window (a menu, a
// tooltip, a bar moved off the screen to hide it).
std::optional<Strut> barStrut(Rect window, Rect monitor);

// Device pixels and the toolkit's logical pixels on one monitor: a logical pixel is `scale` device
// pixels across, counted from the monitor's top-left corner, which is the same in both. Every
// conversion between the two goes through here.
struct Units {
    Point origin;
    int scale = 1;

    Rect toDevice(Rect logical) const;
    Margins toDevice(Margins logical) const;
    // The whole logical pixels within an area of device pixels.
    Rect toLogical(Rect device) const;
    // A length in device pixels as whole logical pixels: those it fills, or those it reaches into.
    int logicalFloor(int device) const;
    int logicalCeil(int device) const;
};

// What the desktop reports about the screen, in device pixels.
struct DesktopReport {
    Rect screen;                       // the whole screen, every monitor together
    Rect monitor;                      // the primary monitor, where the window goes
    int monitors = 1;                  // how many monitors share the screen
    std::optional<Rect> workArea;      // what the window manager leaves free on the whole screen
    std::vector<Strut> struts;         // what the docks keep, where the work area cannot tell
    int scale = 1;                     // device pixels per logical pixel, a whole number
    bool compositorPlaces = false;     // the compositor alone places windows (Wayland)
    bool placesInDevicePixels = false; // windows can stand between logical pixels (X11); else
                                       // only on the logical grid (the toolkit's places)

    Units units() const { return {monitor.topLeft(), scale < 1 ? 1 : scale}; }
    friend bool operator==(const DesktopReport &, const DesktopReport &) = default;
};

// What the desktop leaves free for windows on the primary monitor: the monitor's part of the work
// area; where the work area spans several monitors or is missing, the monitor less what the docks'
// struts keep on it, and less what the work area keeps beyond the struts where they do not account
// for all of it (a window manager's own task bar has none). Never empty: the whole monitor when
// nothing else is left.
Rect freeArea(const DesktopReport &desktop);
// Whether that takes the docks' struts: where the work area spans several monitors or is missing.
bool freeAreaNeedsStruts(const DesktopReport &desktop);

// What the window server shows of the frame round a window: what the window manager reports, and
// the window it put the client area in.
struct FrameReport {
    std::optional<Margins> reported; // as the window manager reports it (_NET_FRAME_EXTENTS)
    std::optional<Rect> frameWindow; // the window holding the client area, the last below the root
    std::vector<Rect> frameParts;    // that window's own windows besides the client's: title bar,
                                     // borders, handles; all on the screen
    int border = 0; // the border the window server draws round the client window itself, where a
                    // window manager that frames nothing gives it one (xmonad, cwm, bspwm)
};

// The frame that shows round a client area standing at `client`, in device pixels: what the
// window manager reports, or where it reports nothing (i3), its frame window. A frame window wider
// than the report by the same few pixels (at most 16) on the left, the right and the bottom, and
// by no more over the title, has a border there that the report leaves out where the window
// manager draws into that border (xfwm4, for a window as large as the screen: its themes' borders
// are 4 to 12 pixels wide, and some count the border over the title in the title's height);
// otherwise that border is an invisible one (mutter's is 1 pixel wide), and other shapes are
// invisible borders and shadows. Where neither tells, the client window's own border: the
// frame of a window manager that puts the client in no window of its own; none without one.
std::optional<Margins> visibleFrame(const FrameReport &frame, Rect client);

// What is known of the main window itself.
struct WindowReport {
    std::optional<Margins> frame;        // the frame round the client area, once known
    std::optional<Point> clientPosition; // where the window server has the client area, once shown
    friend bool operator==(const WindowReport &, const WindowReport &) = default;
};

struct WindowTarget {
    Rect area;         // the part of the free area that the window, frame included, is to cover
    Rect client;       // where the client area goes, and its size: a whole number of logical pixels
    LayoutSize layout; // what the layout formulas take for that client size
    bool maximised = false; // the window is to be maximised instead, and take the size it is given
    friend bool operator==(const WindowTarget &, const WindowTarget &) = default;
};

// Where the main window goes: its frame and title bar included, it covers the free area, from
// the area's top-left corner or from where the window manager put it near that corner (see
// windowArea), to the area's bottom-right corner. The client area is a whole number of logical
// pixels, so with a scale factor above 1 the frame may end up to scale - 1 device pixels short of
// the right and bottom edges, never beyond one. Where windows can only stand on the logical grid
// (the monitor's top-left corner is the same in both units), it may fall as short of the left and
// top edges too. Where the compositor places windows, the window is maximised: it then covers the
// free area as the compositor sees it, and its client area here is only a first guess.
WindowTarget placeWindow(const DesktopReport &desktop, const WindowReport &window);

// What the layout formulas take for the main window where it stands, with a client area of this
// size in logical pixels, whatever size the window manager gave it: the outer size, counting a
// frame of part of a logical pixel whole. Wherever the window stands, only the client area's part
// on the free area counts, and the layout begins at that part's corner, so that every control
// stays on the free area: a window moved partly off any edge, or given a size or place of the
// window manager's own, is laid out for what shows. A window wholly off the free area (on another
// monitor) is laid out whole.
LayoutSize layoutFor(const DesktopReport &desktop, const WindowReport &window, int clientWidth,
                     int clientHeight);

} // namespace cubiscope
