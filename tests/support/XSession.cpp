#include "XSession.h"

#include "core/WindowPlacement.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace cubiscope::test {
namespace {

using namespace std::chrono_literals;

std::vector<char *> cStrings(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::vector<std::string> currentEnvironment(const std::vector<std::string> &extra)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool overridden = false;
        for (const std::string &e : extra)
            overridden = overridden || e.substr(0, e.find('=')) == name;
        if (!overridden)
            result.push_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// Forks and execs; the child's standard output goes to `outputFd` (or /dev/null), its standard
// error to /dev/null, and `keepFd` stays open in it.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
            int outputFd = -1, int keepFd = -1)
{
    std::vector<char *> argv = cStrings(arguments);
    std::vector<char *> envp = cStrings(environment);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(outputFd >= 0 ? outputFd : null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

} // namespace

pid_t startProcess(const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment)
{
    return spawn(arguments, currentEnvironment(environment));
}

void stopProcess(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

int runCommand(const std::vector<std::string> &arguments,
               const std::vector<std::string> &environment, std::string *output)
{
    int pipeFds[2] = {-1, -1};
    if (output && pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = spawn(arguments, currentEnvironment(environment), output ? pipeFds[1] : -1);
    if (output) {
        close(pipeFds[1]);
        char buffer[65536];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        {"metacity", {{"metacity"}}, false, "", ""},
        {"fluxbox", {{"fluxbox"}}, true, "", ""},
    };
    // clang-format on
    return all;
}

const Desktop &desktop(const std::string &name)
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
        throw std::invalid_argument("no desktop " + name);
    return *found;
}

XSession::XSession(int width, int height, const Desktop *desktop) : m_width(width), m_height(height)
{
    // The session's own folder: the server's frame buffer, and the settings and runtime folder of
    // the programs started here.
    char folder[] = "/tmp/cubiscope-session-XXXXXX";
    if (!mkdtemp(folder))
        return;
    m_home = folder;
    m_screen.emplace(m_home + "/Xvfb_screen0");

    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb picks a free display itself and writes its number to the descriptor. It keeps the
    // screen in a file too, which shows every window as it is on the screen, framed or not; with
    // no pointer drawn over it.
    m_server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-fbdir",
                      m_home, "-nocursor", "-nolisten", "tcp", "-noreset"},
                     currentEnvironment({}), -1, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty()) {
        m_display = std::stoi(number);
        if (!desktop || startDesktop(*desktop))
            return;
    }
    stopProcess(m_server);
    m_server = -1;
}

bool XSession::startDesktop(const Desktop &desktop)
{
    const std::vector<std::string> environment = {"DISPLAY=" + display(), "HOME=" + m_home,
                                                  "XDG_CONFIG_HOME=" + m_home + "/config",
                                                  "XDG_RUNTIME_DIR=" + m_home};
    if (!desktop.prepare.empty() && runCommand({"sh", "-c", desktop.prepare}, environment) != 0)
        return false;
    for (const std::vector<std::string> &program : desktop.commands) {
        m_desktop.push_back(spawn(program, currentEnvironment(environment)));
        // The window manager has taken over once it names itself on the root window and says
        // what it leaves free; a panel takes its part a little later.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            const bool managed =
                command({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                std::string::npos;
            const bool lastProgram = program == desktop.commands.back();
            const bool described =
                !desktop.panelClass.empty() ||
                command({"xprop", "-root", "_NET_WORKAREA"}).find('=') != std::string::npos;
            const bool panelPlaced =
                !lastProgram || !desktop.panel ||
                (desktop.panelClass.empty() ? workArea().height < m_height
                                            : !command({"xdotool", "search", "--onlyvisible",
                                                        "--class", desktop.panelClass})
                                                   .empty());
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
    stopProcess(m_program);
    for (auto pid = m_desktop.rbegin(); pid != m_desktop.rend(); ++pid)
        stopProcess(*pid);
    stopProcess(m_server);
    if (!m_home.empty())
        std::filesystem::remove_all(m_home);
}

std::string XSession::command(const std::vector<std::string> &arguments)
{
    std::string output;
    runCommand(arguments, {"DISPLAY=" + display()}, &output);
    return output;
}

void XSession::launch(const std::string &program, const std::vector<std::string> &environment)
{
    std::vector<std::string> env = environment;
    env.push_back("DISPLAY=" + display());
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_CONFIG_HOME=" + m_home);
    env.push_back("XDG_RUNTIME_DIR=" + m_home);
    if (!getenv("ASAN_OPTIONS"))
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    m_program = spawn({program}, currentEnvironment(env));
}

int XSession::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_program > 0) {
        int status = 0;
        const pid_t done = waitpid(m_program, &status, WNOHANG);
        if (done == m_program) {
            m_program = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        std::string ids;
        runCommand({"xdotool", "search", "--onlyvisible", "--name", captionPattern},
                   {"DISPLAY=" + display()}, &ids);
        if (static_cast<std::size_t>(std::count(ids.begin(), ids.end(), '\n')) == count) {
            if (count == 0 || keyboard == Keyboard::Anywhere)
                return true;
            // A window shows before it has the keyboard: keys sent in between would reach the
            // window below. The newest window is listed last, on top of the others.
            ids.pop_back();
            const std::string newest = ids.substr(ids.find_last_of('\n') + 1);
            std::string focus;
            runCommand({"xdotool", "getwindowfocus"}, {"DISPLAY=" + display()}, &focus);
            if (focus == newest + "\n")
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<WindowPlace> XSession::windowPlace(const std::string &captionPattern)
{
    std::string ids = command({"xdotool", "search", "--onlyvisible", "--name", captionPattern});
    if (ids.empty())
        return std::nullopt;
    ids.pop_back();
    const std::string id = ids.substr(ids.find_last_of('\n') + 1);
    // "  Absolute upper-left X:  5", "  Width: 1014", ...
    const std::string info = command({"xwininfo", "-id", id});
    const auto field = [&](const std::string &name) {
        const std::size_t at = info.find(name + ":");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size() + 1);
    };
    WindowPlace place;
    place.client = {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                    field("Height")};
    if (place.client.width <= 0)
        return std::nullopt;
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1": left, right, top, bottom.
    const std::string extents = command({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
    FrameReport frameReport;
    Margins reported;
    if (std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d",
                    &reported.left, &reported.right, &reported.top, &reported.bottom) == 4)
        frameReport.reported = reported;
    // The window the window manager put this one in, the last below the root, and its own
    // windows besides the one holding the client; the program's own rule says what shows of it.
    const auto parentOf = [&](const std::string &window) {
        const std::string tree = command({"xwininfo", "-children", "-id", window});
        const std::size_t at = tree.find("Parent window id: ");
        return at == std::string::npos ? std::string()
                                       : tree.substr(at + 18, tree.find(' ', at + 18) - at - 18);
    };
    std::string frame = id;
    std::string holding = id;
    for (std::string up = parentOf(frame); !up.empty() && parentOf(up) != "0x0";
         up = parentOf(up)) {
        holding = frame;
        frame = up;
    }
    if (frame != id) {
        const std::string outer = command({"xwininfo", "-id", frame});
        const auto outerField = [&](const std::string &name) {
            const std::size_t at = outer.find(name + ":");
            return at == std::string::npos ? 0 : std::atoi(outer.c_str() + at + name.size() + 1);
        };
        frameReport.frameWindow =
            Rect{outerField("Absolute upper-left X"), outerField("Absolute upper-left Y"),
                 outerField("Width"), outerField("Height")};
        // "     0x201a23 (has no name): ()  16x16+0+752  +0+752": the size, and where it is on
        // the screen.
        std::istringstream children(command({"xwininfo", "-children", "-id", frame}));
        for (std::string line; std::getline(children, line);) {
            std::istringstream words(line.substr(line.find_last_of(')') + 1));
            std::string child, size, at;
            std::istringstream(line) >> child;
            words >> size >> at;
            Rect part;
            if (child.rfind("0x", 0) == 0 && child != holding &&
                std::sscanf(size.c_str(), "%dx%d", &part.width, &part.height) == 2 &&
                std::sscanf(at.c_str(), "+%d+%d", &part.x, &part.y) == 2)
                frameReport.frameParts.push_back(part);
        }
    }
    if (const std::optional<Margins> shown = visibleFrame(frameReport, place.client)) {
        place.frameLeft = shown->left;
        place.frameTop = shown->top;
        place.frameRight = shown->right;
        place.frameBottom = shown->bottom;
    }
    return place;
}

Rect XSession::workArea()
{
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1024, 742, ...": one rectangle per desktop.
    Rect area{0, 0, m_width, m_height};
    const std::string text = command({"xprop", "-root", "_NET_WORKAREA"});
    Rect read;
    if (std::sscanf(text.c_str(), "_NET_WORKAREA(CARDINAL) = %d, %d, %d, %d", &read.x, &read.y,
                    &read.width, &read.height) == 4)
        area = read;
    return area;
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

Raster crop(const Raster &picture, Rect area)
{
    Raster part(area.width, area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if (picture.contains(area.x + x, area.y + y))
                part.setPixel(x, y, picture.pixel(area.x + x, area.y + y));
    return part;
}

} // namespace cubiscope::test
