#include "XSession.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cubiscope::test {
namespace {

using namespace std::chrono_literals;

std::string (*evidenceFolderOfTest)() = nullptr;

// The sessions that run now, whose evidence a failure keeps.
std::set<XSession *> &liveSessions()
{
    static std::set<XSession *> sessions;
    return sessions;
}

// A file of the session's folder to append a program's output to; -1 where it cannot be opened.
int appendTo(const std::string &path, const std::string &heading)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0 && write(fd, heading.data(), heading.size()) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void setEvidenceFolder(std::string (*evidenceFolder)())
{
    evidenceFolderOfTest = evidenceFolder;
}

void keepEvidenceOfEverySession(const std::string &folder)
{
    for (XSession *session : liveSessions())
        if (session->running())
            session->keepEvidence(folder + "/display" + session->display().substr(1));
}

bool Desktop::installed() const
{
    return std::all_of(commands.begin(), commands.end(), [](const std::vector<std::string> &c) {
        return runCommand({"sh", "-c", "command -v \"$0\"", c.front()}) == 0;
    });
}

const std::vector<Desktop> &desktops()
{
    // clang-format off
    static const std::vector<Desktop> all = {
        {"openbox", {{"openbox"}}, false, "", ""},
        {"icewm", {{"icewm"}}, true, "", ""},
        {"xfwm4", {{"xfwm4"}}, false, "", ""},
        // A theme whose border over the title counts in the title's height, which xfwm4
        // reports without the borders at the sides and the bottom.
        {"xfwm4_Daloa", {{"xfwm4"}}, false,
         "folder=\"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml\" && mkdir -p \"$folder\" && "
         "printf '<channel name=\"xfwm4\" version=\"1.0\"><property name=\"general\" type=\"empty\">"
         "<property name=\"theme\" type=\"string\" value=\"Daloa\"/></property></channel>\\n' "
         "> \"$folder/xfwm4.xml\"", ""},
        {"metacity", {{"metacity"}}, false, "", ""},
        // No wallpaper: where fluxbox cannot set one, it says so in a message box over the
        // screen.
        {"fluxbox", {{"fluxbox"}}, true,
         "mkdir -p \"$HOME/.fluxbox\" && echo 'background: none' > \"$HOME/.fluxbox/overlay\"", ""},
        // No frame window: a border round the client itself.
        {"cwm", {{"cwm"}}, false, "", ""},
    };
    // clang-format on
    return all;
}

const Desktop &desktop(const char *name)
{
    static const Desktop i3{
        "i3",
        {{"i3"}},
        true,
        "mkdir -p \"$XDG_CONFIG_HOME/i3\" && cp /etc/i3/config \"$XDG_CONFIG_HOME/i3/\"",
        "i3bar"};
    if (name == i3.name)
        return i3;
    const std::vector<Desktop> &all = desktops();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Desktop &d) { return d.name == name; });
    if (found == all.end())
        throw std::invalid_argument(std::string("no desktop ") + name);
    return *found;
}

XSession::XSession(int width, int height, const Desktop *desktop) : m_width(width), m_height(height)
{
    liveSessions().insert(this);
    // The session's folder holds the server's frame buffer, the session bus's socket, and the
    // settings and runtime folder of the programs started here.
    const std::string &home = m_scratch.folder();
    if (home.empty())
        return;
    m_screen.emplace(home + "/Xvfb_screen0");

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Xvfb picks a free display itself and writes its number to its standard output. It keeps
    // the screen in a file too, which shows every window as it is on the screen, framed or not;
    // with no pointer drawn over it.
    m_server = startProcess({"Xvfb", "-displayfd", "1", "-screen", "0",
                             std::to_string(width) + "x" + std::to_string(height) + "x24", "-fbdir",
                             home, "-nocursor", "-nolisten", "tcp", "-noreset"},
                            {}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty()) {
        m_display = std::stoi(number);
        m_windows.emplace(display());
        // A session bus of the session's own, so that nothing starts one of its own choosing;
        // its socket in the session's folder. What it starts carries the session's mark.
        std::string address;
        m_scratch.run({"dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1",
                       "--address=unix:dir=" + home},
                      {"DISPLAY=" + display(), "HOME=" + home,
                       "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home},
                      &address);
        m_bus = address.substr(0, address.find('\n'));
        if (!m_bus.empty() && (!desktop || startDesktop(*desktop)))
            return;
    }
    stopProcess(m_server);
    m_server = -1;
}

std::vector<std::string> XSession::environment() const
{
    const std::string &home = m_scratch.folder();
    return {"DISPLAY=" + display(),
            "HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_RUNTIME_DIR=" + home,
            "DBUS_SESSION_BUS_ADDRESS=" + m_bus,
            m_scratch.mark()};
}

pid_t XSession::start(const std::vector<std::string> &arguments,
                      const std::vector<std::string> &environment)
{
    return startProcess(arguments, withEntries(this->environment(), environment));
}

bool XSession::startDesktop(const Desktop &desktop)
{
    if (!desktop.prepare.empty() && runCommand({"sh", "-c", desktop.prepare}, environment()) != 0)
        return false;
    for (const std::vector<std::string> &program : desktop.commands) {
        const int log = appendTo(folder() + "/desktop.log", "== " + program.front() + "\n");
        m_desktop.push_back(startProcess(program, environment(), log, log));
        if (log >= 0)
            close(log);
        // The window manager has taken over once it names itself on the root window and says
        // what it leaves free; a panel takes its part a little later.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            const WindowId root = m_windows->root();
            const bool managed = !m_windows->numbers(root, "_NET_SUPPORTING_WM_CHECK").empty();
            const bool lastProgram = program == desktop.commands.back();
            const bool described =
                !desktop.panelClass.empty() || !m_windows->numbers(root, "_NET_WORKAREA").empty();
            const bool panelPlaced =
                !lastProgram || !desktop.panel ||
                (desktop.panelClass.empty()
                     ? workArea().height < m_height
                     : !m_windows->search(desktop.panelClass, XWindows::Match::Class).empty());
            if (managed && described && panelPlaced)
                break;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(50ms);
        }
    }
    return true;
}

bool XSession::setMonitors(const std::vector<Monitor> &monitors)
{
    // The first monitor takes the server's one output; the others are monitors of their own.
    // Sizes in millimetres at 96 dots per inch.
    bool first = true;
    for (const Monitor &m : monitors) {
        const std::string geometry =
            std::to_string(m.area.width) + "/" + std::to_string(m.area.width * 254 / 960) + "x" +
            std::to_string(m.area.height) + "/" + std::to_string(m.area.height * 254 / 960) + "+" +
            std::to_string(m.area.x) + "+" + std::to_string(m.area.y);
        const std::string name =
            std::string(m.primary ? "*" : "") + "M" + std::to_string(&m - monitors.data());
        if (runCommand({"xrandr", "--setmonitor", name, geometry, first ? "screen" : "none"},
                       {"DISPLAY=" + display()}) != 0)
            return false;
        first = false;
    }
    const std::string listed = command({"xrandr", "--listmonitors"});
    return listed.find("Monitors: " + std::to_string(monitors.size())) != std::string::npos;
}

XSession::~XSession()
{
    liveSessions().erase(this);
    if (const std::string kept = evidenceFolderOfTest ? evidenceFolderOfTest() : std::string();
        !kept.empty() && running())
        keepEvidence(kept + "/display" + std::to_string(m_display));
    stopProcess(m_program);
    for (auto pid = m_desktop.rbegin(); pid != m_desktop.rend(); ++pid)
        stopProcess(*pid);
    // The bus and what it started, and anything else of the session's, before the server.
    m_scratch.endProcesses();
    m_windows.reset();
    stopProcess(m_server);
    m_screen.reset();
    m_scratch.end();
}

std::string XSession::command(const std::vector<std::string> &arguments)
{
    std::string output;
    runCommand(arguments, {"DISPLAY=" + display()}, &output);
    return output;
}

void XSession::launch(const std::string &program, const std::vector<std::string> &environment)
{
    // The program's settings and runtime folder are the session's; its HOME is the user's.
    std::vector<std::string> env = this->environment();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string &e) { return e.rfind("HOME=", 0) == 0; }),
              env.end());
    // Its log tells how it placed its window; the program says nothing else (programOutput).
    env = withEntries(env, {"QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + folder(),
                            "QT_LOGGING_RULES=cubiscope.placement.debug=true",
                            "QT_MESSAGE_PATTERN=%{if-category}%{category}: %{endif}%{message}"});
    if (!getenv("ASAN_OPTIONS"))
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    const int log = appendTo(folder() + "/program.log", "== " + program + "\n");
    m_program = startProcess({program}, withEntries(env, environment), log, log);
    if (log >= 0)
        close(log);
}

std::string XSession::programOutput() const
{
    std::istringstream log(fileContents(folder() + "/program.log"));
    std::string output;
    for (std::string line; std::getline(log, line);)
        if (line.rfind("cubiscope.placement: ", 0) != 0)
            output += line + "\n";
    return output;
}

void XSession::keepEvidence(const std::string &kept)
{
    std::error_code error;
    std::filesystem::create_directories(kept, error);
    for (const char *log : {"program.log", "desktop.log"})
        std::filesystem::copy_file(folder() + "/" + log, kept + "/" + log,
                                   std::filesystem::copy_options::overwrite_existing, error);
    if (writePpm(screenshot(), kept + "/screen.ppm"))
        runCommand({CUBISCOPE_MAGICK, kept + "/screen.ppm", kept + "/screen.png"});
    std::ofstream(kept + "/windows.txt") << command({"xwininfo", "-root", "-tree"});
    std::ofstream(kept + "/root.txt") << command({"xprop", "-root"});
    std::fprintf(stderr, "What the session on %s showed is kept in %s\n", display().c_str(),
                 kept.c_str());
}

int XSession::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_program > 0) {
        int status = 0;
        const pid_t done = waitForProcess(m_program, &status, WNOHANG);
        if (done == m_program) {
            m_program = -1;
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

bool XSession::xdotool(const std::vector<std::string> &arguments)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCommand(command, {"DISPLAY=" + display()}) == 0;
}

void XSession::click(int x, int y, int button)
{
    xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    xdotool({"click", std::to_string(button)});
}

void XSession::key(const std::string &keys)
{
    xdotool({"key", keys});
}

bool XSession::waitForWindows(const std::string &captionPattern, std::size_t count,
                              std::chrono::milliseconds timeout, Keyboard keyboard)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<WindowId> windows = m_windows->search(captionPattern);
        // A window shows before it has the keyboard: keys sent in between would reach the
        // window below. The newest window is listed last, on top of the others.
        if (windows.size() == count &&
            (count == 0 || keyboard == Keyboard::Anywhere || m_windows->focus() == windows.back()))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::string XSession::describeWindows(const std::string &captionPattern)
{
    const std::vector<WindowId> windows = m_windows->search(captionPattern);
    std::string text =
        std::to_string(windows.size()) + " visible window(s) captioned " + captionPattern;
    const WindowId focus = m_windows->focus();
    if (!windows.empty() && focus == windows.back())
        text += ", the keyboard on the newest";
    else if (!windows.empty())
        text += ", the keyboard elsewhere (window " + std::to_string(focus) + ")";
    return text;
}

std::optional<WindowPlace> XSession::windowPlace(const std::string &captionPattern)
{
    const std::vector<WindowId> windows = m_windows->search(captionPattern);
    if (windows.empty())
        return std::nullopt;
    const WindowId window = windows.back();
    // The client area lies inside the border that a window manager may give the window.
    const int border = m_windows->border(window);
    std::optional<Rect> client = m_windows->place(window);
    if (client)
        *client = client->translated(border, border);
    if (!client || client->width <= 0)
        return std::nullopt;
    WindowPlace place;
    place.client = *client;
    // The frame that shows, by the tests' own rule rather than the program's: what the window
    // manager reports, or where it reports nothing, the frame window it put the client in (the
    // last below the root); widened on each side to the windows of its own that show in the frame
    // window besides the client's, as far as the frame window shows them (a border it draws in
    // windows of its own and leaves out of its report; a handle it hides is no part of it); where
    // it frames nothing, the client's own border.
    const Rect c = *client;
    Rect frameWindow = c;
    WindowId frame = window;
    WindowId holding = window;
    for (WindowId up = m_windows->parent(frame); up != 0 && m_windows->parent(up) != 0;
         up = m_windows->parent(up)) {
        holding = frame;
        frame = up;
    }
    if (frame != window)
        frameWindow = m_windows->place(frame).value_or(c);
    if (const std::vector<std::uint32_t> reported =
            m_windows->numbers(window, "_NET_FRAME_EXTENTS");
        reported.size() == 4) {
        place.frameLeft = static_cast<int>(reported[0]);
        place.frameRight = static_cast<int>(reported[1]);
        place.frameTop = static_cast<int>(reported[2]);
        place.frameBottom = static_cast<int>(reported[3]);
    } else if (frame == window) {
        place.frameLeft = place.frameTop = place.frameRight = place.frameBottom = border;
    } else {
        place.frameLeft = std::max(c.x - frameWindow.x, 0);
        place.frameTop = std::max(c.y - frameWindow.y, 0);
        place.frameRight = std::max(frameWindow.right() - c.right(), 0);
        place.frameBottom = std::max(frameWindow.bottom() - c.bottom(), 0);
    }
    if (frame != window)
        for (const WindowId part : m_windows->children(frame)) {
            const Rect shown =
                part == holding || !m_windows->viewable(part)
                    ? Rect{}
                    : m_windows->place(part).value_or(Rect{}).intersected(frameWindow);
            if (shown.isEmpty())
                continue;
            place.frameLeft = std::max(place.frameLeft, c.x - shown.x);
            place.frameTop = std::max(place.frameTop, c.y - shown.y);
            place.frameRight = std::max(place.frameRight, shown.right() - c.right());
            place.frameBottom = std::max(place.frameBottom, shown.bottom() - c.bottom());
        }
    return place;
}

Rect XSession::workArea()
{
    // One rectangle per desktop: the first.
    const std::vector<std::uint32_t> area = m_windows->numbers(m_windows->root(), "_NET_WORKAREA");
    if (area.size() < 4)
        return {0, 0, m_width, m_height};
    return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
            static_cast<int>(area[3])};
}

Raster XSession::screenshot()
{
    return m_screen.value().read();
}

Raster XSession::screenshot(Rect area)
{
    return m_screen.value().read(area);
}

Raster XSession::waitForScreen(const std::function<bool(const Raster &)> &ready,
                               std::chrono::milliseconds timeout)
{
    return waitForScreen({0, 0, m_width, m_height}, ready, timeout);
}

Raster XSession::waitForScreen(Rect area, const std::function<bool(const Raster &)> &ready,
                               std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Raster shot = screenshot(area);
    while (!ready(shot) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        m_screen.value().read(area, shot);
    }
    return shot;
}

std::string fileContents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!in || error)
        return bytes;
    bytes.resize(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace cubiscope::test
