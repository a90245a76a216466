// Times presses as the user meets them: from a press sent through XTest until the X server's
// screen shows the pixel that the press changes. Starts the program, waits for its first frame
// (the white pixel at (16, 16)), then presses at random moments, so that they fall at every
// phase of any timer the program may run. Prints one line per timed press, "KIND MILLISECONDS",
// then "pid PID", and leaves the program running for the caller to measure and end.
//
// Scenarios, on a 1024 × 768 screen with no window manager (the window's client area at (0, 0)):
//   cubiscope  rounds of: stamp the whole cube (the shape selected at start-up) on four lattice
//              cells far apart ("stamp": the cube's anchor turns red), switch the eraser on, erase
//              the same cubes ("erase": the anchor turns silver), then Clear Image ("clear", timed
//              from the button's release: the lattice dot under the last anchor turns white)
//   minimal    the minimal program of bench/minimal_window.cpp, whose presses mark and unmark the
//              pixel under the pointer: pairs of presses on one pixel ("press": red, then silver)
//
// Usage: latency_probe cubiscope|minimal ROUNDS PROGRAM [ARGUMENTS...]   (on DISPLAY)

#include "core/Colours.h"
#include "core/Lattice.h"
#include "core/Layout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace cubiscope;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

Point centreOf(Rect r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

unsigned long screenColour(Rgb colour)
{
    return colour & 0xFFFFFFu;
}

class Probe {
public:
    Probe(Display *display, pid_t program)
        : m_display(display), m_root(DefaultRootWindow(display)), m_program(program)
    {}

    // The colour of one screen pixel as RRGGBB, read back from the server.
    unsigned long pixel(Point at) const
    {
        XImage *image = XGetImage(m_display, m_root, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFu;
        XDestroyImage(image);
        return value;
    }

    // Milliseconds from `since` until the pixel shows the colour; negative if it does not within
    // `patience`.
    double waitFor(Point at, Rgb colour, Clock::time_point since,
                   Clock::duration patience = std::chrono::seconds(5)) const
    {
        const unsigned long wanted = screenColour(colour);
        while (Clock::now() - since < patience) {
            if (pixel(at) == wanted)
                return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -1;
    }

    // Whether any pixel of the screen area shows the colour.
    bool shows(Rect area, Rgb colour) const
    {
        XImage *image =
            XGetImage(m_display, m_root, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool found = false;
        for (int y = 0; y < area.height && !found; ++y)
            for (int x = 0; x < area.width && !found; ++x)
                found = (XGetPixel(image, x, y) & 0xFFFFFFu) == screenColour(colour);
        XDestroyImage(image);
        return found;
    }

    void moveTo(Point at) const
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), at.x, at.y, CurrentTime);
        XFlush(m_display);
    }

    // Sends the button's press or release; returns when it left for the server.
    Clock::time_point button(bool press) const
    {
        XTestFakeButtonEvent(m_display, 1, press ? True : False, CurrentTime);
        const Clock::time_point sent = Clock::now();
        XFlush(m_display);
        return sent;
    }

    // A pause of 30 ms plus a random part as long as a 100 ms tick, so that the next press falls
    // at a random phase of it.
    void randomPause()
    {
        std::uniform_int_distribution<int> phase(0, 99'999);
        std::this_thread::sleep_for(std::chrono::microseconds(30'000 + phase(m_random)));
    }

    std::mt19937 &random() { return m_random; }

    void report(const char *kind, double ms, Point watched) const
    {
        if (ms < 0) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "a %s press never reached the screen: (%d, %d) stayed %06lx", kind,
                          watched.x, watched.y, pixel(watched));
            fail(why);
        }
        std::printf("%s %.2f\n", kind, ms);
        std::fflush(stdout);
    }

    [[noreturn]] void fail(const char *why) const
    {
        std::fprintf(stderr, "latency_probe: %s\n", why);
        kill(m_program, SIGTERM);
        std::exit(1);
    }

private:
    Display *m_display;
    Window m_root;
    pid_t m_program;
    std::mt19937 m_random{std::random_device{}()};
};

// A press at `at` that changes the pixel `watched` to `colour`, timed from the press.
void timedPress(Probe &probe, const char *kind, Point at, Point watched, Rgb colour)
{
    probe.moveTo(at);
    probe.randomPause();
    const Clock::time_point pressed = probe.button(true);
    probe.report(kind, probe.waitFor(watched, colour, pressed), watched);
    probe.button(false);
}

// A click on a push button, which acts on the release: timed from the release.
void timedClick(Probe &probe, const char *kind, Point at, Point watched, Rgb colour)
{
    probe.moveTo(at);
    probe.randomPause();
    probe.button(true);
    std::this_thread::sleep_for(milliseconds(30));
    const Clock::time_point released = probe.button(false);
    probe.report(kind, probe.waitFor(watched, colour, released), watched);
}

// A click on a button, untimed; returns once the screen shows the button's new look, the
// colour somewhere within it.
void click(Probe &probe, Rect button, Rgb colour)
{
    probe.moveTo(centreOf(button));
    std::this_thread::sleep_for(milliseconds(30));
    probe.button(true);
    std::this_thread::sleep_for(milliseconds(30));
    probe.button(false);
    const Clock::time_point released = Clock::now();
    while (!probe.shows(button, colour)) {
        if (Clock::now() - released > std::chrono::seconds(5))
            probe.fail("a button did not take its new look");
        std::this_thread::sleep_for(milliseconds(1));
    }
}

void runCubiscope(Probe &probe, int rounds)
{
    const MainLayout layout = mainLayout(ScreenWidth, ScreenHeight);
    const Point area = layout.image.topLeft();
    const auto onScreen = [&](Point picture) {
        return Point{area.x + picture.x, area.y + picture.y};
    };
    const Rect eraseCube = layout.eraseCube.translated(layout.erasePanel.topLeft());
    const Point clearImage = centreOf(layout.clearImage.translated(layout.erasePanel.topLeft()));

    // Lattice cells four steps apart each way: the cubes standing on them never touch, so each
    // press changes its own cube's pixels only.
    std::vector<Cell> cells;
    for (int c = 0; GridStepX * (c + 2) < layout.image.width; c += 4)
        for (int d = 2; GridStepY * (d + 2) < layout.image.height; d += 4)
            cells.push_back({c, d});
    std::uniform_int_distribution<int> inCellX(0, GridStepX - 1);
    std::uniform_int_distribution<int> inCellY(0, GridStepY - 1);
    const auto pointIn = [&](Cell cell) {
        return onScreen({GridStepX * cell.c + inCellX(probe.random()),
                         GridStepY * cell.d + inCellY(probe.random())});
    };

    for (int round = 0; round < rounds; ++round) {
        std::shuffle(cells.begin(), cells.end(), probe.random());
        const std::vector<Cell> chosen(cells.begin(), cells.begin() + 4);
        for (const Cell cell : chosen)
            timedPress(probe, "stamp", pointIn(cell), onScreen(latticePoint(cell)), colours::Red);
        click(probe, eraseCube, colours::Magenta); // "ERASER ON"
        for (const Cell cell : chosen)
            timedPress(probe, "erase", pointIn(cell), onScreen(latticePoint(cell)),
                       colours::Silver);
        timedClick(probe, "clear", clearImage, onScreen(latticePoint(chosen.back())),
                   colours::White);
    }
}

void runMinimal(Probe &probe, int rounds)
{
    std::uniform_int_distribution<int> x(100, ScreenWidth - 100);
    std::uniform_int_distribution<int> y(100, ScreenHeight - 100);
    for (int i = 0; i < rounds * 4; ++i) {
        const Point at{x(probe.random()), y(probe.random())};
        timedPress(probe, "press", at, at, colours::Red);
        timedPress(probe, "press", at, at, colours::Silver);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string scenario = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc < 4 || (scenario != "cubiscope" && scenario != "minimal") || rounds < 1) {
        std::fprintf(stderr, "usage: %s cubiscope|minimal ROUNDS PROGRAM [ARGUMENTS...]\n",
                     argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "%s: the display has no XTest extension\n", argv[0]);
        return 1;
    }
    const pid_t program = fork();
    if (program == 0) {
        // The caller reads this probe's output to its end: the program must not hold it open.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    if (program < 0)
        return 1;
    Probe probe(display, program);
    if (probe.waitFor({16, 16}, colours::White, Clock::now(), std::chrono::seconds(30)) < 0)
        probe.fail("no first frame within 30 s");
    std::this_thread::sleep_for(milliseconds(500));

    if (scenario == "cubiscope")
        runCubiscope(probe, rounds);
    else
        runMinimal(probe, rounds);
    std::printf("pid %d\n", static_cast<int>(program));
    XCloseDisplay(display);
    return 0;
}
