// The program on sway, a tiling Wayland compositor with a bar, headless: natively through the
// toolkit's Wayland platform, and as an X program through sway's Xwayland. sway tiles the main
// window beside its bar: the whole window, sway's title bar included, must lie on what the bar
// leaves free, with every control on it and the blank picture shown; the program must ask sway
// only a few times for anything and then idle. Help & About, opened with a click, must be a
// window of its own whose parent is the main window, so that sway floats it over the main window.
// sway refuses to run as root: run as root, the tests run sway and the program as the
// unprivileged user nobody.
#include "core/DrawingSession.h"
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/PaletteLayout.h"
#include "core/ShapeSprite.h"
#include "support/BmpBytes.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

constexpr int OutputWidth = 1024;
constexpr int OutputHeight = 768;
constexpr uid_t Nobody = 65534;

// A node of sway's tree: a window with sway's own frame round it.
struct Node {
    std::string type; // "con" for a tiled window, "floating_con" for a floating one
    std::string name;
    std::string shell; // "xdg_shell" for a Wayland window, "xwayland" for an X one
    Rect rect;         // the window and its borders on the output, sway's title bar above it
    Rect window;       // the client area, within `rect`
    int titleBar = 0;  // the height of sway's title bar above `rect`

    Rect client() const { return window.translated(rect.topLeft()); }
    Rect outer() const { return {rect.x, rect.y - titleBar, rect.width, rect.height + titleBar}; }
};

// The CPU time a process has used so far, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i == 14 || i == 15) // utime, stime (the name holds no space here)
            ticks += std::stol(field);
    return ticks;
}

// A headless sway with a bar, on a socket and in a runtime folder of its own, run as nobody when
// the tests run as root. Its output and the rest of its configuration may be given instead.
class Sway {
public:
    explicit Sway(const std::string &output = "resolution 1024x768",
                  const std::string &rest = "bar {\n  position bottom\n}\n")
    {
        char folder[] = "/tmp/cubiscope-sway-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_runtime = folder;
        if (geteuid() == 0) {
            m_asUser = {"setpriv", "--reuid=" + std::to_string(Nobody),
                        "--regid=" + std::to_string(Nobody), "--clear-groups"};
            chown(folder, Nobody, Nobody);
            // Xwayland puts its socket here; sway would make the folder as nobody, for nobody.
            if (mkdir("/tmp/.X11-unix", 0700) == 0)
                chmod("/tmp/.X11-unix", 01777);
            // The build may lie where nobody cannot reach it (a checkout in /root): nobody runs
            // copies of the program and the pointer tool from the runtime folder.
            m_programFile = copyForUser(CUBISCOPE_PROGRAM);
            m_pointerFile = copyForUser(CUBISCOPE_WAYLAND_POINTER);
        }
        // The bar shows no status and so never redraws by itself.
        std::ofstream(m_runtime + "/config") << "output HEADLESS-1 " << output << "\n"
                                             << "xwayland enable\n"
                                             << rest;
        m_environment = {"XDG_RUNTIME_DIR=" + m_runtime, "HOME=" + m_runtime,
                         "XDG_CONFIG_HOME=" + m_runtime,
                         // Nothing may start a session bus of its own for the program.
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_runtime + "/no-bus"};
        std::vector<std::string> environment = m_environment;
        environment.insert(environment.end(),
                           {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                            "WLR_RENDERER=pixman", "WAYLAND_DISPLAY=", "DISPLAY="});
        m_sway = start({"sh", "-c", "exec sway -c \"$0\" 2>\"$1\"", m_runtime + "/config",
                        m_runtime + "/sway.log"},
                       environment);
        // sway names its sockets itself, in its runtime folder.
        for (int i = 0; i < 200 && !running(); ++i) {
            std::this_thread::sleep_for(50ms);
            std::error_code error;
            for (const auto &entry : std::filesystem::directory_iterator(m_runtime, error)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                    m_display = name;
                if (name.rfind("sway-ipc.", 0) == 0)
                    m_socket = entry.path().string();
            }
        }
        m_environment.push_back("WAYLAND_DISPLAY=" + m_display);
    }
    ~Sway()
    {
        test::stopProcess(m_program);
        test::stopProcess(m_sway);
        if (!m_runtime.empty())
            std::filesystem::remove_all(m_runtime);
    }

    bool running() const
    {
        return !m_display.empty() && !m_socket.empty() && !workspace().isEmpty();
    }

    // Starts the program as the user sway runs as, on `platform`, with its requests logged.
    void launch(const std::string &platform)
    {
        test::stopProcess(m_program);
        std::vector<std::string> environment = m_environment;
        environment.insert(
            environment.end(),
            {"QT_QPA_PLATFORM=" + platform, "WAYLAND_DEBUG=client", "ASAN_OPTIONS=detect_leaks=0"});
        if (platform == "xcb")
            environment.push_back("DISPLAY=" + xDisplay());
        m_program = start({"sh", "-c", "exec \"$0\" 2>\"$1\"", m_programFile, log()}, environment);
    }
    pid_t program() const { return m_program; }
    std::string log() const { return m_runtime + "/program.log"; }

    // The windows sway shows, and the workspace: the output less the bar.
    std::vector<Node> windows() const { return tree().first; }
    Rect workspace() const { return tree().second; }

    // Waits until a window of that name shows and stands still.
    std::optional<Node> waitForWindow(const std::string &name) const
    {
        std::optional<Node> before;
        for (int i = 0; i < 200; ++i) {
            std::optional<Node> now;
            for (const Node &node : windows())
                if (node.name == name && !node.window.isEmpty())
                    now = node;
            if (now && before && now->rect == before->rect && now->window == before->window)
                return now;
            before = now;
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }

    // The output as a picture; empty when it could not be read.
    Raster screenshot() const
    {
        const std::string file = m_runtime + "/shot.ppm";
        std::filesystem::remove(file);
        std::vector<std::string> command = m_asUser;
        command.insert(command.end(), {"grim", "-t", "ppm", file});
        if (test::runCommand(command, m_environment) != 0)
            return {};
        // "P6\n1024 768\n255\n", then the pixels.
        std::istringstream in(test::fileContents(file));
        std::string magic;
        int width = 0, height = 0, maximum = 0;
        in >> magic >> width >> height >> maximum;
        in.get();
        if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
            return {};
        Raster picture(width, height);
        std::string pixels(std::size_t(3) * width * height, '\0');
        in.read(pixels.data(), std::streamsize(pixels.size()));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto at = 3 * (std::size_t(y) * width + std::size_t(x));
                picture.setPixel(x, y,
                                 rgb(std::uint8_t(pixels[at]), std::uint8_t(pixels[at + 1]),
                                     std::uint8_t(pixels[at + 2])));
            }
        return picture;
    }

    // Presses and releases the left button at (x, y) of the output, which counts `width` ×
    // `height` such points.
    void click(int x, int y, int width = OutputWidth, int height = OutputHeight) const
    {
        std::vector<std::string> command = m_asUser;
        command.insert(command.end(), {m_pointerFile, std::to_string(width), std::to_string(height),
                                       std::to_string(x), std::to_string(y)});
        test::runCommand(command, m_environment);
    }

private:
    // A copy of an executable in the runtime folder, which nobody can run; empty where it could not
    // be made.
    std::string copyForUser(const std::string &executable) const
    {
        namespace fs = std::filesystem;
        const fs::path copy = fs::path(m_runtime) / fs::path(executable).filename();
        std::error_code error;
        fs::copy_file(executable, copy, error);
        if (error || chmod(copy.c_str(), 0755) != 0)
            return {};
        return copy.string();
    }

    pid_t start(std::vector<std::string> command, const std::vector<std::string> &environment)
    {
        command.insert(command.begin(), m_asUser.begin(), m_asUser.end());
        return test::startProcess(command, environment);
    }

    std::string swaymsg(const std::vector<std::string> &arguments) const
    {
        std::vector<std::string> command = {"swaymsg", "-s", m_socket};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        test::runCommand(command, {}, &output);
        return output;
    }

    // The X display of sway's Xwayland, as sway gives it to the programs it starts.
    std::string xDisplay() const
    {
        const std::string file = m_runtime + "/display";
        swaymsg({"exec", "echo $DISPLAY > " + file});
        for (int i = 0; i < 100 && test::fileContents(file).empty(); ++i)
            std::this_thread::sleep_for(50ms);
        std::string display = test::fileContents(file);
        if (!display.empty() && display.back() == '\n')
            display.pop_back();
        return display;
    }

    // Every window node, one a line: type, name, shell, its rectangle, its client area and its
    // title bar's height; the workspace's rectangle first.
    std::pair<std::vector<Node>, Rect> tree() const
    {
        std::string lines;
        if (m_socket.empty())
            return {};
        test::runCommand(
            {"sh", "-c", "swaymsg -s \"$0\" -t get_tree | python3 -c \"$1\"", m_socket,
             "import json, sys\n"
             "def rect(r): return f\"{r['x']} {r['y']} {r['width']} {r['height']}\"\n"
             "def walk(n):\n"
             "    if n['type'] == 'workspace' and n['name'] != '__i3_scratch':\n"
             "        print('workspace', rect(n['rect']))\n"
             "    if n['type'] in ('con', 'floating_con') and n.get('name'):\n"
             "        print(n['type'], rect(n['rect']), rect(n['window_rect']),\n"
             "              n['deco_rect']['height'], n.get('shell'), n['name'], sep='|')\n"
             "    for c in n.get('nodes', []) + n.get('floating_nodes', []): walk(c)\n"
             "walk(json.loads(sys.stdin.read() or '{\"type\": \"none\"}'))\n"},
            {}, &lines);
        std::vector<Node> nodes;
        Rect workspace;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("workspace ", 0) == 0) {
                std::istringstream(line.substr(10)) >> workspace.x >> workspace.y >>
                    workspace.width >> workspace.height;
                continue;
            }
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '|');)
                fields.push_back(field);
            if (fields.size() < 6)
                continue;
            Node node;
            node.type = fields[0];
            std::istringstream(fields[1]) >> node.rect.x >> node.rect.y >> node.rect.width >>
                node.rect.height;
            std::istringstream(fields[2]) >> node.window.x >> node.window.y >> node.window.width >>
                node.window.height;
            node.titleBar = std::stoi(fields[3]);
            node.shell = fields[4];
            node.name = fields[5];
            nodes.push_back(node);
        }
        return {nodes, workspace};
    }

    std::string m_runtime;
    std::string m_display; // the Wayland socket's name
    std::string m_socket;  // sway's IPC socket
    std::vector<std::string> m_asUser;
    std::vector<std::string> m_environment;
    pid_t m_sway = -1;
    pid_t m_program = -1;
    std::string m_programFile = CUBISCOPE_PROGRAM;
    std::string m_pointerFile = CUBISCOPE_WAYLAND_POINTER;
};

bool inside(Rect outer, Rect r)
{
    return r.intersected(outer) == r;
}

std::string describe(Rect r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The requests the program has made of the compositor: every line of its log that sends one.
std::vector<std::string> requests(const Sway &sway, const std::string &what = " -> ")
{
    std::vector<std::string> found;
    std::istringstream log(test::fileContents(sway.log()));
    for (std::string line; std::getline(log, line);)
        if (line.find(" -> ") != std::string::npos && line.find(what) != std::string::npos)
            found.push_back(line);
    return found;
}

// The main window as sway tiles it: on the workspace, its title bar on the output, every control
// within the client area and on the workspace, the blank picture in its drawing area, and the
// program idle. The layout comes from the client size and sway's frame round it.
void expectTiledBesideTheBar(const Sway &sway, const Node &window)
{
    const Rect workspace = sway.workspace();
    ASSERT_LT(workspace.height, OutputHeight) << "no bar";
    EXPECT_EQ(window.type, "con") << "not tiled";
    EXPECT_TRUE(inside(workspace, window.outer()))
        << describe(window.outer()) << " on the workspace " << describe(workspace);
    const Rect client = window.client();
    const MainLayout layout = mainLayout(client.width, client.height);
    for (const Rect &control : {layout.buttonPanel, layout.erasePanel, layout.controlPanel,
                                layout.exit.translated(layout.controlPanel.topLeft())}) {
        const Rect shown = control.translated(client.topLeft());
        EXPECT_TRUE(inside(client, shown) && inside(workspace, shown)) << describe(shown);
    }
    const Rect area = layout.image.translated(client.topLeft());
    Raster picture;
    for (int i = 0; i < 50; ++i) {
        picture = test::crop(sway.screenshot(), area);
        if (picture == blankPicture(area.width, area.height))
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(test::pictureDifference(picture, blankPicture(area.width, area.height)), "");

    // Idle: no further request, and next to no time on a processor.
    const std::size_t asked = requests(sway).size();
    const long ticks = cpuTicks(sway.program());
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(requests(sway).size(), asked) << "requests while idle";
    EXPECT_LE(cpuTicks(sway.program()) - ticks, sysconf(_SC_CLK_TCK) / 10)
        << "more than 5 % of a processor while idle";
}

bool swayInstalled()
{
    return test::runCommand({"sh", "-c",
                             "command -v sway && command -v swaymsg && command -v "
                             "grim && command -v Xwayland && command -v python3"}) == 0 &&
           std::filesystem::exists(CUBISCOPE_QT_PLATFORM_PLUGINS "/libqwayland-generic.so");
}

// Starts the program on `platform` and checks the main window as sway tiles it; the window, or
// none where it did not show.
std::optional<Node> tiledMainWindow(Sway &sway, const std::string &platform,
                                    const std::string &shell)
{
    if (!sway.running())
        return std::nullopt;
    sway.launch(platform);
    const std::optional<Node> window = sway.waitForWindow("Cubiscope");
    if (window) {
        EXPECT_EQ(window->shell, shell);
        expectTiledBesideTheBar(sway, *window);
    }
    return window;
}

} // namespace

TEST(Sway, NativelyTheTiledWindowLeavesTheBarFreeAndHelpAndAboutFloatsOverIt)
{
    ASSERT_TRUE(swayInstalled()) << "sway, grim, Xwayland or the toolkit's Wayland platform is "
                                    "missing (scripts/install-deps.sh test)";
    Sway sway;
    const std::optional<Node> window = tiledMainWindow(sway, "wayland", "xdg_shell");
    ASSERT_TRUE(window) << "sway did not start, or no main window";
    // sway tiles the window and never maximises it: asked once, the window takes its tile.
    EXPECT_LE(requests(sway, "set_maximized").size(), 2u) << "the toolkit asks once itself";

    // Help & About opens as a window of its own whose parent is the main window's.
    const Rect client = window->client();
    const MainLayout layout = mainLayout(client.width, client.height);
    const Rect button =
        layout.helpAbout.translated(layout.controlPanel.topLeft()).translated(client.topLeft());
    std::optional<Node> help;
    for (int attempt = 0; attempt < 5 && !help; ++attempt) {
        sway.click(button.x + button.width / 2, button.y + button.height / 2);
        help = sway.waitForWindow("Help & About");
    }
    ASSERT_TRUE(help) << "Help & About did not open";
    EXPECT_EQ(help->type, "floating_con");
    EXPECT_EQ(help->window.width, 401);
    EXPECT_EQ(help->window.height, 224);
    EXPECT_TRUE(inside(sway.workspace(), help->outer())) << describe(help->outer());
    const std::vector<std::string> toplevels = requests(sway, ".get_toplevel(");
    const std::vector<std::string> parents = requests(sway, ".set_parent(");
    ASSERT_EQ(toplevels.size(), 2u);
    // "xdg_surface@21.get_toplevel(new id xdg_toplevel@22)", with # for @ since libwayland
    // 1.23: the main window's toplevel, and Help & About's parent.
    const std::regex made("new id xdg_toplevel[@#]([0-9]+)\\)");
    const std::regex parent("\\.set_parent\\(xdg_toplevel[@#]([0-9]+)\\)");
    std::smatch main;
    ASSERT_TRUE(std::regex_search(toplevels[0], main, made)) << toplevels[0];
    ASSERT_EQ(parents.size(), 1u);
    std::smatch named;
    ASSERT_TRUE(std::regex_search(parents[0], named, parent)) << parents[0];
    EXPECT_EQ(named[1].str(), main[1].str()) << parents[0];
}

TEST(Sway, ThroughXwaylandTheWindowIsTiledBesideTheBar)
{
    ASSERT_TRUE(swayInstalled()) << "sway, grim, Xwayland or the toolkit's Wayland platform is "
                                    "missing (scripts/install-deps.sh test)";
    Sway sway;
    EXPECT_TRUE(tiledMainWindow(sway, "xcb", "xwayland"))
        << "sway did not start, or no main window";
}

namespace {

// Whether the toolkit the program is built with hears of fractional scales on Wayland.
bool toolkitKnowsFractionalScales()
{
    int major = 0;
    int minor = 0;
    std::sscanf(CUBISCOPE_QT_VERSION, "%d.%d", &major, &minor);
    return major > 6 || (major == 6 && minor >= 5);
}

// The output's device pixels at a fractional scale: logical pixel n of the output covers those
// from edge(n) to edge(n + 1), n times the scale rounded to the nearest, halves up.
struct Blocks {
    double scale;

    int edge(int n) const { return static_cast<int>(std::floor(n * scale + 0.5)); }
    Rect device(Rect logical) const
    {
        return {edge(logical.x), edge(logical.y), edge(logical.right()) - edge(logical.x),
                edge(logical.bottom()) - edge(logical.y)};
    }
    // Each pixel of a picture shown at `at` (logical) as its block of device pixels.
    Raster inBlocks(const Raster &picture, Point at) const
    {
        const Rect shown = device({at.x, at.y, picture.width(), picture.height()});
        Raster result(shown.width, shown.height);
        std::vector<int> columns;
        for (int x = 0; x < shown.width; ++x)
            columns.push_back(logicalAt(shown.x + x) - at.x);
        for (int y = 0; y < shown.height; ++y) {
            const int row = logicalAt(shown.y + y) - at.y;
            for (int x = 0; x < shown.width; ++x)
                result.setPixel(x, y, picture.pixel(columns[std::size_t(x)], row));
        }
        return result;
    }
    int logicalAt(int device) const
    {
        int n = 0;
        while (edge(n + 1) <= device)
            ++n;
        return n;
    }
};

std::size_t colourCount(const Raster &picture)
{
    std::set<Rgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours.size();
}

class SwayFractional : public ::testing::TestWithParam<double> {};

} // namespace

// On an output of 1024 × 768 logical pixels at a fractional scale, the window is drawn at that
// scale: its drawing area shows the picture with each pixel a whole block of device pixels (only
// the picture's colours, nothing blended by the compositor), the palette's cubes likewise, and a
// click on a device pixel stamps the cube at the picture pixel whose block holds it.
TEST_P(SwayFractional, ThePictureIsWholeDevicePixelBlocksAndClicksLandUnderThePointer)
{
    if (!toolkitKnowsFractionalScales())
        GTEST_SKIP() << "Qt " CUBISCOPE_QT_VERSION " knows no fractional scale on Wayland "
                        "(6.5 and later do): there sway scales a window drawn at 2 down";
    ASSERT_TRUE(swayInstalled()) << "sway, grim, Xwayland or the toolkit's Wayland platform is "
                                    "missing (scripts/install-deps.sh test)";
    const Blocks blocks{GetParam()};
    const int width = blocks.edge(OutputWidth);
    const int height = blocks.edge(OutputHeight);
    std::ostringstream output;
    output << "resolution " << width << "x" << height << " scale " << blocks.scale;
    // No bar and no borders: the window covers the output, its corner on a device pixel's.
    Sway sway(output.str(), "default_border none\n");
    ASSERT_TRUE(sway.running()) << "sway did not start";
    sway.launch("wayland");
    const std::optional<Node> window = sway.waitForWindow("Cubiscope");
    ASSERT_TRUE(window) << "no main window";
    const Rect client = window->client();
    const MainLayout layout = mainLayout(client.width, client.height);
    const Rect area = layout.image.translated(client.topLeft());

    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    DrawingSession drawing(sprites, layout.image.width, layout.image.height);
    drawing.firstTick();
    const Raster &picture = drawing.drawBuffer();
    const std::string evidence = (std::filesystem::temp_directory_path() /
                                  ("cubiscope-sway-" + std::to_string(blocks.scale) + ".bmp"))
                                     .string();
    // Waits until the drawing area shows the picture in blocks; the screen as it was last.
    const auto waitForPicture = [&](int tenths, bool &shows) {
        const Raster expected = blocks.inBlocks(picture, area.topLeft());
        Raster screen;
        for (int i = 0; i < tenths; ++i) {
            screen = sway.screenshot();
            shows = test::crop(screen, blocks.device(area)) == expected;
            if (shows)
                break;
            std::this_thread::sleep_for(100ms);
        }
        return screen;
    };
    // Leaves the screen for a look where the drawing area does not show the picture.
    const auto expectPicture = [&](const Raster &screen, const char *when) {
        const Raster expected = blocks.inBlocks(picture, area.topLeft());
        const Raster shown = test::crop(screen, blocks.device(area));
        EXPECT_EQ(test::pictureDifference(shown, expected), "")
            << when << ": " << colourCount(shown) << " colours shown, " << colourCount(expected)
            << " in the picture; the screen is in " << evidence << ", the program's output in "
            << sway.log();
        if (shown != expected)
            std::ofstream(evidence, std::ios::binary) << test::bmpFileBytes(screen);
    };
    bool shows = false;
    const Raster screen = waitForPicture(100, shows);
    expectPicture(screen, "the blank picture");
    RecordProperty("colours",
                   static_cast<int>(colourCount(test::crop(screen, blocks.device(area)))));

    // A palette cube: each device pixel its cube's colour where the cube is.
    const MaskedImage &sprite = sprites[1];
    Rect button = paletteButtonGeometry(1).translated(layout.buttonPanel.topLeft());
    button = button.translated(client.topLeft());
    const Point spriteAt{button.x + (button.width - sprite.width()) / 2,
                         button.y + (button.height - sprite.height()) / 2};
    const Rect shownButton = blocks.device(button);
    int unlike = 0;
    for (int y = shownButton.y; y < shownButton.bottom(); ++y)
        for (int x = shownButton.x; x < shownButton.right(); ++x) {
            const int sx = blocks.logicalAt(x) - spriteAt.x;
            const int sy = blocks.logicalAt(y) - spriteAt.y;
            if (sx >= 0 && sy >= 0 && sx < sprite.width() && sy < sprite.height() &&
                sprite.isOpaque(sx, sy) && screen.pixel(x, y) != sprite.colour(sx, sy))
                ++unlike;
        }
    EXPECT_EQ(unlike, 0) << "device pixels unlike their palette cube";

    // Clicks on the first and the last device pixel of a picture pixel's block.
    struct Press {
        Point cell;
        bool last; // the block's last device pixel rather than its first
    };
    Raster after;
    for (const Press press : {Press{{29, 16}, true}, Press{{75, 40}, false}}) {
        const Rect block = blocks.device({area.x + press.cell.x, area.y + press.cell.y, 1, 1});
        const Point at =
            press.last ? Point{block.right() - 1, block.bottom() - 1} : Point{block.x, block.y};
        drawing.press(press.cell.x, press.cell.y);
        // A click can go astray while the pointer device appears; a second stamp of the same
        // cube changes nothing.
        bool stamped = false;
        for (int attempt = 0; attempt < 5 && !stamped; ++attempt) {
            // The middle of that device pixel, in half device pixels.
            sway.click(2 * at.x + 1, 2 * at.y + 1, 2 * width, 2 * height);
            after = waitForPicture(30, stamped);
        }
    }
    expectPicture(after, "after two clicks");
}

INSTANTIATE_TEST_SUITE_P(Scales, SwayFractional, ::testing::Values(1.5, 1.25),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return "At" + std::to_string(std::lround(info.param * 100));
                         });
