// The program as a screen reader meets it: a desktop session's accessibility bus (AT-SPI) on a
// real X server, the tree read over the bus by a small script with the bindings that assistive
// tools use, and the pointer driven as a user would.
#include "core/ShapeSprite.h"
#include "support/MainWindowOnScreen.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

const test::ScreenPlaces Places(1024, 768);

// The system's own Python, which holds the AT-SPI bindings, whatever other one is on the PATH.
constexpr const char *Python = "/usr/bin/python3";
constexpr const char *BusLauncher = "/usr/libexec/at-spi-bus-launcher";

// The accessibility bus on the X session's own message bus, as a desktop session starts it, for
// one test. The session ends it, and whatever it started, with itself.
class AccessibilityBus {
public:
    explicit AccessibilityBus(test::XSession &session)
        : m_environment(test::withEntries(session.environment(), {"GSETTINGS_BACKEND=memory"}))
    {
        if (!std::filesystem::exists(BusLauncher)) {
            m_problem = "the AT-SPI bus launcher is not installed";
            return;
        }
        m_launcher = session.start({BusLauncher, "--launch-immediately"}, m_environment);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!launched()) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_problem = "the accessibility bus did not start";
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    ~AccessibilityBus() { test::stopProcess(m_launcher); }
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Empty once the bus is up; otherwise why it is not.
    const std::string &problem() const { return m_problem; }
    // What a program needs to find the bus.
    const std::vector<std::string> &environment() const { return m_environment; }

private:
    // Asks without starting anything: asking the bus itself for its address would start a
    // launcher of the session bus's own choosing.
    bool launched()
    {
        std::string reply;
        test::runCommand({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                          "string:org.a11y.Bus"},
                         m_environment, &reply);
        return reply.find("boolean true") != std::string::npos;
    }

    std::string m_problem;
    std::vector<std::string> m_environment;
    pid_t m_launcher = -1;
};

std::string unescaped(const std::string &field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char next = field[++i];
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return text;
}

std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> result;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        result.push_back(unescaped(field));
    return result;
}

// The roles of the objects that the test looks for, by their values on the bus (AtspiRole): the
// names that libatspi gives them change between its versions ("push button", "button").
enum Role : int {
    Canvas = 6,
    Filler = 20,
    Frame = 23,
    Image = 27,
    Label = 29,
    PageTab = 37,
    Panel = 39,
    PushButton = 43,
    Text = 61,
};

// One object of the tree, as the bus reports it.
struct Node {
    int depth = 0;
    std::string path;
    int role = -1;
    std::string name;
    std::string description;
    std::set<std::string> states;
    std::string actions;
    std::string text;

    bool has(const char *state) const { return states.count(state) > 0; }
};

std::set<std::string> stateSet(const std::string &list)
{
    std::set<std::string> states;
    std::stringstream in(list);
    for (std::string state; std::getline(in, state, ',');)
        states.insert(state);
    return states;
}

// The application's objects in the order of a depth-first walk.
class Tree {
public:
    explicit Tree(const std::string &dump = {})
    {
        std::stringstream in(dump);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f = fields(line);
            f.resize(8);
            m_nodes.push_back({std::atoi(f[0].c_str()), f[1], std::atoi(f[2].c_str()), f[3], f[4],
                               stateSet(f[5]), f[6], f[7]});
        }
    }

    // The objects below `parent` (all of them for none), with this role and, if given, name.
    std::vector<const Node *> find(Role role, const std::string &name = {},
                                   const Node *parent = nullptr) const
    {
        std::vector<const Node *> found;
        std::size_t from = 0;
        std::size_t to = m_nodes.size();
        if (parent) {
            from = static_cast<std::size_t>(parent - m_nodes.data()) + 1;
            to = from;
            while (to < m_nodes.size() && m_nodes[to].depth > parent->depth)
                ++to;
        }
        for (std::size_t i = from; i < to; ++i)
            if (m_nodes[i].role == role && (name.empty() || m_nodes[i].name == name))
                found.push_back(&m_nodes[i]);
        return found;
    }

    // The one object with this role and name, or none.
    const Node *only(Role role, const std::string &name, const Node *parent = nullptr) const
    {
        const std::vector<const Node *> found = find(role, name, parent);
        return found.size() == 1 ? found.front() : nullptr;
    }

private:
    std::vector<Node> m_nodes;
};

// The tree of the program with process id `pid`, read again and again until `ready` holds or
// the time is up; the last one read.
Tree waitForTree(const AccessibilityBus &bus, pid_t pid,
                 const std::function<bool(const Tree &)> &ready,
                 std::chrono::milliseconds timeout = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Tree tree;
    for (;;) {
        std::string dump;
        test::runCommand({Python, CUBISCOPE_ACCESSIBLE_TREE, "tree", std::to_string(pid)},
                         bus.environment(), &dump);
        tree = Tree(dump);
        if (ready(tree) || std::chrono::steady_clock::now() > deadline)
            return tree;
        std::this_thread::sleep_for(200ms);
    }
}

// Stops a process started here when the test ends, however it ends.
struct ProcessGuard {
    pid_t pid;
    explicit ProcessGuard(pid_t started) : pid(started) {}
    ~ProcessGuard() { test::stopProcess(pid); }
    ProcessGuard(const ProcessGuard &) = delete;
    ProcessGuard &operator=(const ProcessGuard &) = delete;
};

// Whether the shape buttons show exactly the shape `down` checked, and the eraser `eraserOn`.
bool paletteShows(const Tree &tree, int down, bool eraserOn)
{
    for (int shape = 0; shape < ShapeCount; ++shape) {
        const Node *button = tree.only(PushButton, shapeDescription(shape));
        if (!button || button->has("checked") != (shape == down))
            return false;
    }
    const Node *eraser = tree.only(PushButton, eraserOn ? "ERASER ON" : "Erase Cube");
    return eraser && eraser->has("checked") == eraserOn;
}

} // namespace

TEST(EndToEnd, ScreenReadersReadNamedTogglesTheDrawingAreaAndTheHelp)
{
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    AccessibilityBus bus(session);
    ASSERT_EQ(bus.problem(), "") << "no accessibility bus (at-spi2-core)";
    ASSERT_EQ(test::runCommand({Python, "-c", "import pyatspi"}), 0)
        << "the AT-SPI bindings for Python (python3-pyatspi) are missing";

    // Listens from before the program starts, so no change it announces goes unheard.
    const std::string heard = session.folder() + "/events";
    const ProcessGuard listener(
        test::startProcess({"sh", "-c", "exec \"$0\" \"$1\" events > \"$2\"", Python,
                            CUBISCOPE_ACCESSIBLE_TREE, heard},
                           bus.environment()));
    for (int wait = 0; wait < 200 && test::fileContents(heard).empty(); ++wait)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(test::fileContents(heard), "listening\n");

    std::vector<std::string> environment = bus.environment();
    environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    session.launch(CUBISCOPE_PROGRAM, environment);
    const pid_t program = session.programPid();

    // The window, the drawing area and the palette as they open.
    Tree tree = waitForTree(bus, program, [](const Tree &t) { return paletteShows(t, 0, false); });
    const Node *window = tree.only(Frame, "Cubiscope");
    ASSERT_TRUE(window) << "no window named Cubiscope";
    EXPECT_EQ(window->depth, 1) << "the window is a top-level object of the application";
    const Node *area = tree.only(Canvas, "Drawing area", window);
    ASSERT_TRUE(area) << "no drawing area";
    EXPECT_EQ(area->description,
              "A click on or near a dot of the grid places the chosen cube there; with the eraser "
              "on, a click erases the cube under the pointer.");

    // The drawing area's bevel only decorates it: filler, no window within the window.
    EXPECT_TRUE(tree.only(Filler, "Drawing area border", window)) << "no plain bevel";
    EXPECT_TRUE(tree.find(Frame, {}, window).empty()) << "a window within the window";

    const Node *palette = tree.only(Panel, "Cube shapes", window);
    ASSERT_TRUE(palette) << "no palette";
    const std::vector<const Node *> buttons = tree.find(PushButton, {}, palette);
    ASSERT_EQ(buttons.size(), 64u);
    std::set<std::string> names;
    for (int shape = 0; shape < ShapeCount; ++shape) {
        const Node &button = *buttons[static_cast<std::size_t>(shape)];
        SCOPED_TRACE(shapeDescription(shape));
        EXPECT_EQ(button.name, shapeDescription(shape));
        // A toggle: the toolkit's bus bridge knows no toggle-button role, so a toggle is a push
        // button that toggles and is checked while down.
        EXPECT_EQ(button.actions, "Toggle");
        EXPECT_EQ(button.has("checked"), shape == 0);
        EXPECT_TRUE(button.has("showing") && button.has("enabled"));
        names.insert(button.name);
    }
    EXPECT_EQ(names.size(), 64u) << "the 64 names are all different";
    for (const char *name : {"Clear Image", "Save Image", "Help & About", "Exit"}) {
        const Node *pushButton = tree.only(PushButton, name, window);
        ASSERT_TRUE(pushButton) << name;
        EXPECT_EQ(pushButton->actions, "Press") << name;
    }
    const Node *eraser = tree.only(PushButton, "Erase Cube", window);
    ASSERT_TRUE(eraser);
    EXPECT_EQ(eraser->actions, "Toggle");
    const int shape = 21;
    const std::string wholeCube = buttons[0]->path;
    const std::string shapePath = buttons[shape]->path;
    const std::string eraserPath = eraser->path;

    // A click on a shape, the eraser on, and Clear Image, which sets the first shape down from
    // code: the checked states follow, and every change is announced on the bus.
    const Point button = Places.paletteButton(shape);
    session.click(button.x, button.y);
    tree = waitForTree(bus, program, [&](const Tree &t) { return paletteShows(t, shape, false); });
    EXPECT_TRUE(paletteShows(tree, shape, false)) << "the clicked shape is not checked";

    const Point eraseCube = Places.eraseCube();
    session.click(eraseCube.x, eraseCube.y);
    tree = waitForTree(bus, program, [&](const Tree &t) { return paletteShows(t, shape, true); });
    EXPECT_TRUE(paletteShows(tree, shape, true)) << "the eraser is not checked as ERASER ON";

    const Point clearImage = Places.clearImage();
    session.click(clearImage.x, clearImage.y);
    tree = waitForTree(bus, program, [&](const Tree &t) { return paletteShows(t, 0, false); });
    EXPECT_TRUE(paletteShows(tree, 0, false)) << "Clear Image did not check the whole cube";

    const std::vector<std::string> announced = {
        "checked\t" + wholeCube + "\t0",  "checked\t" + shapePath + "\t1",
        "checked\t" + eraserPath + "\t1", "name\t" + eraserPath + "\tERASER ON",
        "checked\t" + shapePath + "\t0",  "checked\t" + wholeCube + "\t1",
        "checked\t" + eraserPath + "\t0", "name\t" + eraserPath + "\tErase Cube"};
    std::string events;
    const auto allHeard = [&] {
        events = test::fileContents(heard);
        return std::all_of(announced.begin(), announced.end(), [&](const std::string &line) {
            return events.find(line + "\n") != std::string::npos;
        });
    };
    for (int wait = 0; wait < 100 && !allHeard(); ++wait)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(allHeard()) << "heard:\n" << events;

    // Help & About: its window, tabs and pages by their titles, the texts of the boxes, the
    // picture and the labels.
    const Point helpAbout = Places.helpAbout();
    session.click(helpAbout.x, helpAbout.y);
    tree = waitForTree(bus, program, [](const Tree &t) { return t.only(Frame, "Help & About"); });
    const Node *help = tree.only(Frame, "Help & About");
    ASSERT_TRUE(help) << "no window named Help & About";
    const struct {
        const char *title;
        const char *firstLine; // empty for the About page
    } pages[] = {
        {"Overview", "This program is designed to create simple optical illusions of the kind \n"},
        {"Drawing", "The drawing area consists of an isometric grid of white dots on a light \n"},
        {"Erasing", "To erase the entire drawing, click the 'Clear Image' button which will \n"},
        {"Saving", "To save an image as .bmp file, click the 'Save Image' key and \n"},
        {"About", ""},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.title);
        EXPECT_TRUE(tree.only(PageTab, page.title, help));
        const Node *sheet = tree.only(Filler, page.title, help);
        ASSERT_TRUE(sheet);
        if (*page.firstLine == '\0')
            continue;
        const Node *box = tree.only(Text, page.title, sheet);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->has("read only") && box->has("multi line"));
        EXPECT_EQ(box->text.substr(0, std::string(page.firstLine).size()), page.firstLine);
    }
    const Node *picture = tree.only(Image, "Tri-bar", help);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->description.empty());
    for (const char *label : {"Version 2.0", "March 2001"})
        EXPECT_TRUE(tree.only(Label, label, help)) << label;

    const Point exit = Places.exit();
    session.click(exit.x, exit.y);
    EXPECT_EQ(session.waitForExit(10s), 0);
}
