#pragma once

// A real X server for end-to-end tests: Xvfb on a free display, the program started on it, the
// pointer driven with xdotool and the screen read back with xwd, pixel for pixel.

#include "core/Raster.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cubiscope::test {

class XSession {
public:
    // Starts Xvfb with one screen of the given size, 24 bits deep, and no window manager.
    XSession(int width, int height);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool running() const { return m_server > 0; }
    std::string display() const { return std::string(":").append(std::to_string(m_display)); }

    // Starts `program` on this display with extra environment entries ("NAME=value"), with
    // settings of its own.
    void launch(const std::string &program, const std::vector<std::string> &environment = {});
    // Waits until the program has exited; its exit status, or -1 when it did not exit in time.
    int waitForExit(std::chrono::milliseconds timeout);
    pid_t programPid() const { return m_program; }

    // Runs xdotool with these arguments on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string> &arguments);
    void click(int x, int y, int button = 1);
    void key(const std::string &keys);

    // Waits until exactly `count` visible windows have a caption matching `captionPattern` (a
    // regular expression, as xdotool takes it) and the newest of them has the keyboard; false
    // when the time is up first.
    bool waitForWindows(const std::string &captionPattern, std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The whole screen as a picture.
    Raster screenshot();
    // Polls the screen until `ready` holds or the time is up; the last screenshot taken.
    Raster waitForScreen(const std::function<bool(const Raster &)> &ready,
                         std::chrono::milliseconds timeout);

private:
    int m_display = -1;
    // The program's own settings and runtime folder, fresh for each session, so that what Qt's
    // file dialog remembers in one test never reaches another, nor the user's own settings.
    std::string m_home;
    pid_t m_server = -1;
    pid_t m_program = -1;
};

// The bytes of a file; empty when it cannot be read.
std::string fileContents(const std::string &path);

// A part of a picture.
Raster crop(const Raster &picture, Rect area);

// Runs a command, waiting for it; its exit status (-1 when it could not run).
int runCommand(const std::vector<std::string> &arguments,
               const std::vector<std::string> &environment = {}, std::string *output = nullptr);

} // namespace cubiscope::test
