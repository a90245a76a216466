#include "core/Lattice.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/SaveDialogDriver.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace cubiscope;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A folder of the test's own, gone with it.
class Folder {
public:
    Folder()
    {
        char name[] = "/tmp/cubiscope-home-XXXXXX";
        if (mkdtemp(name))
            m_path = name;
    }
    ~Folder()
    {
        if (!m_path.empty())
            fs::remove_all(m_path);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

// Every file and folder below `folder`, by its path within it, sorted.
std::vector<std::string> everythingIn(const fs::path &folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// A session bus of its own, as a desktop gives every program: without one the bus library would
// start one for the program and note where in the home folder.
class SessionBus {
public:
    SessionBus()
    {
        std::string output;
        test::runCommand(
            {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}, {},
            &output);
        const std::size_t lineEnd = output.find('\n');
        if (lineEnd == std::string::npos)
            return;
        m_address = output.substr(0, lineEnd);
        m_pid = std::atoi(output.c_str() + lineEnd + 1);
    }
    ~SessionBus()
    {
        // It forked away from the test: not a child to wait for.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    const std::string &address() const { return m_address; }

private:
    std::string m_address;
    pid_t m_pid = -1;
};

// The program as a user starts it: its home folder, its working folder, a runtime folder and a
// session bus, and nothing from the test's environment that says where settings would go.
class ProgramAtHome {
public:
    // Without `bus`, as from a plain shell, where the environment names no session bus.
    ProgramAtHome(test::XSession &session, const fs::path &home, const fs::path &work,
                  const fs::path &runtime, const SessionBus *bus)
    {
        std::vector<std::string> environment = {
            "DISPLAY=" + session.display(),
            "QT_QPA_PLATFORM=xcb",
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_STATE_HOME=" + (home / ".local/state").string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
        };
        if (bus)
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->address());
        // Its output goes where the session keeps the programs' output.
        const int log = open((session.folder() + "/program.log").c_str(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        m_pid = test::startProcess(
            {"sh", "-c", "cd \"$0\" && exec \"$1\"", work.string(), CUBISCOPE_PROGRAM}, environment,
            log, log);
        if (log >= 0)
            close(log);
    }
    ~ProgramAtHome()
    {
        if (m_pid > 0)
            test::stopProcess(m_pid);
    }
    ProgramAtHome(const ProgramAtHome &) = delete;
    ProgramAtHome &operator=(const ProgramAtHome &) = delete;

    // Waits until the program has ended: its exit status; 128 + N where signal N ended it; -1
    // while it still runs when the time is up.
    int waitForExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (test::waitForProcess(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};

// The processes whose environment holds `entry`, by their command lines, ended: what the program
// left running.
std::vector<std::string> endProcessesWith(const std::string &entry)
{
    std::vector<std::string> found;
    for (const fs::directory_entry &process : fs::directory_iterator("/proc")) {
        std::ifstream environ(process.path() / "environ", std::ios::binary);
        bool has = false;
        for (std::string e; !has && std::getline(environ, e, '\0');)
            has = e == entry;
        if (!has)
            continue;
        std::string command = test::fileContents((process.path() / "cmdline").string());
        std::replace(command.begin(), command.end(), '\0', ' ');
        found.push_back(command);
        kill(std::atoi(process.path().filename().c_str()), SIGKILL);
    }
    return found;
}

const test::ScreenPlaces Places(1024, 768);

bool showsBlankPicture(test::XSession &session)
{
    const Rect area = Places.drawingArea();
    const Raster blank = blankPicture(area.width, area.height);
    return session.waitForScreen(
               area, [&](const Raster &shown) { return shown == blank; }, 20s) == blank;
}

// Opens Save Image; the dialog as it shows once its folder has loaded. Its text cursor blinks
// about once a second, so it is looked at until no new look has come for two seconds, and every
// look of those two seconds is kept.
std::vector<Raster> openSaveDialog(test::XSession &session)
{
    const Point saveImage = Places.saveImage();
    session.click(saveImage.x, saveImage.y);
    if (!session.waitForWindows("^Save As", 1))
        return {};
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, Raster>> looks; // each new look, last seen when
    const auto deadline = Clock::now() + 30s;
    for (auto lastNew = Clock::now(); Clock::now() - lastNew < 2s && Clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
        const std::optional<test::WindowPlace> dialog = session.windowPlace("^Save As");
        if (!dialog)
            continue;
        Raster look = session.screenshot(dialog->client);
        const auto seen = std::find_if(looks.begin(), looks.end(),
                                       [&](const auto &known) { return known.second == look; });
        if (seen != looks.end()) {
            seen->first = Clock::now();
        } else {
            looks.emplace_back(Clock::now(), std::move(look));
            lastNew = Clock::now();
        }
    }
    std::vector<Raster> settled;
    for (auto &[seenAt, look] : looks)
        if (Clock::now() - seenAt <= 2s)
            settled.push_back(std::move(look));
    return settled;
}

// Exit, once the save dialog has gone: while it is there, it keeps presses from the main window.
void exitOnceTheDialogHasGone(test::XSession &session, ProgramAtHome &program)
{
    EXPECT_TRUE(session.waitForWindows("^Save As", 0, 20s, test::XSession::Keyboard::Anywhere));
    const Point exit = Places.exit();
    session.click(exit.x, exit.y);
    EXPECT_EQ(program.waitForExit(20s), 0);
}

void closeDialogAndExit(test::XSession &session, ProgramAtHome &program)
{
    session.key("Escape");
    exitOnceTheDialogHasGone(session, program);
}

} // namespace

// The program keeps nothing between runs. With a fresh home folder, Save Image opened and
// cancelled, a picture saved and Exit leave the saved picture there and nothing else. The toolkit
// settings file that the save dialog once kept in the user's configuration folder, written as an
// earlier version left it, changes nothing in the dialog and is left as it was.
TEST(EndToEnd, KeepsNothingInTheHomeFolderButThePictureAndReadsNoSettings)
{
    const Folder home;
    const Folder work;
    const Folder runtime;
    const Folder elsewhere;
    ASSERT_FALSE(home.path().empty() || work.path().empty() || runtime.path().empty() ||
                 elsewhere.path().empty());
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    const SessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "the session bus did not start";

    std::vector<Raster> fresh;
    {
        ProgramAtHome program(session, home.path(), work.path(), runtime.path(), &bus);
        ASSERT_TRUE(showsBlankPicture(session));
        fresh = openSaveDialog(session);
        ASSERT_FALSE(fresh.empty()) << "the Save As dialog did not come up";
        session.key("Escape");
        ASSERT_TRUE(session.waitForWindows("^Save As", 0, 20s, test::XSession::Keyboard::Anywhere));
        const test::DialogSave saved = test::saveThroughDialog(
            session, Places.saveImage(), (home.path() / "picture.bmp").string(), 54 + 2960 * 500);
        ASSERT_EQ(saved.failure, "");
        ASSERT_EQ(saved.file.size(), 54u + 2960u * 500u);
        exitOnceTheDialogHasGone(session, program);
    }
    EXPECT_EQ(everythingIn(home.path()), std::vector<std::string>{"picture.bmp"});

    // What the dialog once remembered: another folder, a list view, a wide side bar with other
    // places in it, the folders visited.
    const fs::path settings = home.path() / ".config/QtProject.conf";
    fs::create_directories(settings.parent_path());
    std::ofstream(elsewhere.path() / "elsewhere.bmp") << "BM";
    const std::string folder = "file://" + elsewhere.path().string();
    std::ofstream(settings) << "[FileDialog]\nhistory=" << folder << "\nlastVisited=" << folder
                            << "\nqtVersion=6.4.2\nshortcuts=file:///etc, " << folder
                            << "\nsidebarWidth=300\nviewMode=List\n";
    const std::string written = test::fileContents(settings.string());
    const auto writtenAt = fs::last_write_time(settings).time_since_epoch().count();
    {
        ProgramAtHome program(session, home.path(), work.path(), runtime.path(), &bus);
        ASSERT_TRUE(showsBlankPicture(session));
        const Point saveImage = Places.saveImage();
        session.click(saveImage.x, saveImage.y);
        ASSERT_TRUE(session.waitForWindows("^Save As", 1));
        Raster shown;
        const auto asFresh = [&] {
            return std::find(fresh.begin(), fresh.end(), shown) != fresh.end();
        };
        for (const auto until = std::chrono::steady_clock::now() + 10s;
             !asFresh() && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(100ms)) {
            if (const std::optional<test::WindowPlace> dialog = session.windowPlace("^Save As"))
                shown = session.screenshot(dialog->client);
        }
        EXPECT_TRUE(asFresh()) << "the dialog differs from the one a fresh home folder shows:\n"
                               << test::pictureDifference(shown, fresh.front());
        closeDialogAndExit(session, program);
    }
    EXPECT_EQ(test::fileContents(settings.string()), written);
    EXPECT_EQ(fs::last_write_time(settings).time_since_epoch().count(), writtenAt);
    EXPECT_EQ(everythingIn(home.path()),
              (std::vector<std::string>{".config", ".config/QtProject.conf", "picture.bmp"}));
}

// Started from a plain shell, where nothing names a session bus and none runs, the program starts
// none of its own (the bus library would launch one on the X display that outlives the program),
// and leaves no process and no file in the home or runtime folder behind.
TEST(EndToEnd, StartsNoSessionBusWhereThereIsNone)
{
    const Folder home;
    const Folder work;
    const Folder runtime;
    ASSERT_FALSE(home.path().empty() || work.path().empty() || runtime.path().empty());
    test::XSession session(1024, 768);
    ASSERT_TRUE(session.running()) << "Xvfb did not start";
    {
        ProgramAtHome program(session, home.path(), work.path(), runtime.path(), nullptr);
        ASSERT_TRUE(showsBlankPicture(session));
        const Point exit = Places.exit();
        session.click(exit.x, exit.y);
        EXPECT_EQ(program.waitForExit(20s), 0);
    }
    EXPECT_EQ(endProcessesWith("HOME=" + home.path().string()), std::vector<std::string>{});
    EXPECT_EQ(everythingIn(home.path()), std::vector<std::string>{});
    EXPECT_EQ(everythingIn(runtime.path()), std::vector<std::string>{});
}
