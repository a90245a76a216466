#pragma once

// A real X server for end-to-end tests: Xvfb on a free display, with a session bus of its own,
// with or without a window manager, the program started on it, the pointer driven with xdotool,
// the windows asked about over one connection and the screen read back from the server's frame
// buffer, pixel for pixel.

#include "FrameBufferFile.h"
#include "PictureText.h"
#include "Processes.h"
#include "XWindows.h"
#include "core/Raster.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cubiscope::test {

// A desktop for the program: a window manager, with a panel of its own or beside it.
struct Desktop {
    std::string name;
    std::vector<std::vector<std::string>> commands; // started in this order
    bool panel = false;                             // a panel or task bar takes part of the screen
    // A shell command run first, in the session's environment (its own HOME and
    // XDG_CONFIG_HOME); a window class whose window shows once the panel is there, for a window
    // manager that sets no work area.
    std::string prepare;
    std::string panelClass;

    // Whether every program it needs is installed.
    bool installed() const;
};

// The window managers that the tests install: Openbox (frames, no panel), IceWM (frames, a task
// bar along the bottom), xfwm4 (a border it does not report; with its Default theme and with
// Daloa, which reports the border over the title), Metacity (a tall title bar),
// Fluxbox (a tool bar along the bottom) and cwm (no frame, a border round the client itself).
const std::vector<Desktop> &desktops();
// A desktop by its name: one of desktops(), or i3 (a tiling window manager with its bar along the
// bottom, which sets no work area), with its package's own configuration as the user's.
const Desktop &desktop(const char *name);

// A monitor of the screen, for sessions with several: its place on the screen, in pixels.
struct Monitor {
    Rect area;
    bool primary = false;
};

// Where a top-level window stands: its client area on the screen and the frame that the window
// manager draws round it.
struct WindowPlace {
    Rect client;
    int frameLeft = 0;
    int frameRight = 0;
    int frameTop = 0;
    int frameBottom = 0;

    Rect outer() const
    {
        return {client.x - frameLeft, client.y - frameTop, client.width + frameLeft + frameRight,
                client.height + frameTop + frameBottom};
    }
};

class XSession {
public:
    // Starts Xvfb with one screen of the given size, 24 bits deep, and a session bus, bare or
    // with a desktop, once its window manager has taken over the screen and its panel has taken
    // its part.
    XSession(int width, int height, const Desktop *desktop = nullptr);
    // Ends the program, the desktop, everything started on the session bus or by anything else
    // of the session, the bus and the server, and removes the session's folder; what cannot be
    // ended or removed is reported as left behind.
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool running() const { return m_server > 0; }

    // Splits the screen into RandR monitors; done before the desktop starts, so that its panels
    // take their monitors. True when the server took them.
    bool setMonitors(const std::vector<Monitor> &monitors);
    // Starts a desktop on a bare session, as after the program for a window manager that comes
    // late; true once it has taken over the screen.
    bool startDesktop(const Desktop &desktop);
    std::string display() const { return std::string(":").append(std::to_string(m_display)); }

    // The session's own folder, removed with it: its programs' settings and runtime folder, and
    // a place for a test's files.
    const std::string &folder() const { return m_scratch.folder(); }
    // What a program started in this session finds: the display, the session bus, the
    // session's settings and runtime folders, and the mark by which the session ends it.
    std::vector<std::string> environment() const;
    // Starts a command in this session with extra environment entries; its process id.
    pid_t start(const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment = {});

    // Starts `program` on this display with extra environment entries ("NAME=value"), with
    // settings of its own, its placement traced. What it writes to its standard output and error
    // is kept.
    void launch(const std::string &program, const std::vector<std::string> &environment = {});
    // Waits until the program has exited: its exit status; 128 + N where signal N ended it; -1
    // while it still runs when the time is up.
    int waitForExit(std::chrono::milliseconds timeout);
    pid_t programPid() const { return m_program; }
    // What the programs launched in this session have written so far, standard output and error
    // together, each launch after a line of its own; the placement's trace left out.
    std::string programOutput() const;

    // Keeps what shows the session's state in `folder`, made where it is missing: the programs'
    // output, the desktop's, the screen (screen.ppm, and screen.png where ImageMagick is there),
    // the window tree with every window's place and title, and the root window's properties.
    void keepEvidence(const std::string &folder);

    // Runs xdotool with these arguments on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string> &arguments);
    void click(int x, int y, int button = 1);
    void key(const std::string &keys);

    // Waits until exactly `count` visible windows have a caption matching `captionPattern` (a
    // regular expression, as xdotool takes it) and, with `Keyboard::OnNewest`, the newest of
    // them has the keyboard; false when the time is up first. Without a window manager a window
    // that is left when another closes need not get the keyboard back: `Keyboard::Anywhere`.
    enum class Keyboard { OnNewest, Anywhere };
    bool waitForWindows(const std::string &captionPattern, std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20),
                        Keyboard keyboard = Keyboard::OnNewest);

    // How many visible windows have a caption matching `captionPattern`, and whether the newest
    // of them has the keyboard, for failure messages.
    std::string describeWindows(const std::string &captionPattern);

    // The newest visible window whose caption matches `captionPattern`, where it stands now.
    std::optional<WindowPlace> windowPlace(const std::string &captionPattern);
    // What the desktop leaves free for windows (_NET_WORKAREA); the whole screen without a
    // window manager.
    Rect workArea();

    // The whole screen as a picture.
    Raster screenshot();
    // A part of the screen, read alone; pixels outside the screen are white.
    Raster screenshot(Rect area);
    // Polls the screen until `ready` holds or the time is up; the last screenshot taken.
    Raster waitForScreen(const std::function<bool(const Raster &)> &ready,
                         std::chrono::milliseconds timeout);
    // Polls only `area` of the screen, which `ready` sees as a picture of its own; the last one.
    Raster waitForScreen(Rect area, const std::function<bool(const Raster &)> &ready,
                         std::chrono::milliseconds timeout);

    // Runs a command with this display; its output.
    std::string command(const std::vector<std::string> &arguments);

private:
    Scratch m_scratch{"session"};
    int m_display = -1;
    int m_width = 0;
    int m_height = 0;
    std::optional<FrameBufferFile> m_screen; // the file in which the server keeps the screen
    std::optional<XWindows> m_windows;       // the tests' own connection to the server
    std::string m_bus;                       // the session bus's address
    std::vector<pid_t> m_desktop;            // the window manager and the panel
    pid_t m_server = -1;
    pid_t m_program = -1;
};

// The bytes of a file; empty when it cannot be read.
std::string fileContents(const std::string &path);

// Where a session that ends keeps its evidence (see XSession::keepEvidence): the folder that
// `evidenceFolder` names then, or nowhere where it names none (the test has not failed). The
// end-to-end tests name one for each failed test.
void setEvidenceFolder(std::string (*evidenceFolder)());
// Keeps the evidence of every session that runs now in `folder`/displayN, at the moment of a
// failure.
void keepEvidenceOfEverySession(const std::string &folder);

} // namespace cubiscope::test
