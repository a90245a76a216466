#include "../platform/FuseFolder.h"
#include "core/Lattice.h"
#include "support/BmpBytes.h"
#include "support/MainWindowOnScreen.h"
#include "support/SaveDialogDriver.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace cubiscope;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// A folder of pictures for one test, removed afterwards.
struct PictureFolder {
    test::Scratch scratch{"safe-save"};
    fs::path path = scratch.folder();
};

bool writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return bool(file.flush());
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The ACL in short text with numeric ids; empty where the file system keeps none.
std::string aclText(const fs::path &path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl)
        return {};
    char *text = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    std::string result = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return result;
}

std::string attribute(const fs::path &path, const char *name)
{
    char value[256];
    const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? std::string() : std::string(value, std::size_t(length));
}

// The program on a bare 1024 × 768 screen, with the blank picture shown; the program alone may
// write files no larger than `fileSizeLimit`.
struct Program {
    explicit Program(rlim_t fileSizeLimit = RLIM_INFINITY) : places(1024, 768)
    {
        if (!session.running())
            return;
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
            return;
        const rlim_t unlimited = std::exchange(limit.rlim_cur, fileSizeLimit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return;
        session.launch(CUBISCOPE_PROGRAM);
        limit.rlim_cur = unlimited;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return;
        const Rect area = places.drawingArea();
        const Raster blank = blankPicture(area.width, area.height);
        ready = session.waitForScreen(
                    area, [&](const Raster &shown) { return shown == blank; }, 20s) == blank;
    }

    // Draws a cube, asks to save under `path`, which names a file, and answers Yes to the
    // question whether to replace it; the picture drawn, or an empty one (and a failure of the
    // test) where a step went wrong.
    Raster drawAndReplace(const fs::path &path)
    {
        const Rect area = places.drawingArea();
        const Point cube = places.inPicture({75, 40});
        session.click(cube.x, cube.y);
        const Raster blank = blankPicture(area.width, area.height);
        const auto changed = [&](const Raster &shown) { return shown != blank; };
        const Raster drawn = session.waitForScreen(area, changed, 10s);
        if (drawn == blank) {
            ADD_FAILURE() << "the cube was not drawn";
            return {};
        }
        if (const std::string failure = test::askToSave(session, places.saveImage(), path);
            !failure.empty()) {
            ADD_FAILURE() << failure;
            return {};
        }
        session.key("y"); // Yes
        return drawn;
    }

    test::XSession session{1024, 768};
    test::ScreenPlaces places;
    bool ready = false;
};

} // namespace

// While the question whether to replace a file is open, another user of the folder replaces the
// file by a link to a third file. Yes then writes nothing: the question was about the first file.
TEST(EndToEnd, SavesOnlyTheFileThatTheQuestionWasAbout)
{
    PictureFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path picture = folder.path / "picture.bmp";
    const fs::path third = folder.path / "third.bmp";
    const std::string earlier = "the earlier picture";
    const std::string other = "a file of someone else's";
    ASSERT_TRUE(writeFile(picture, earlier));
    ASSERT_TRUE(writeFile(third, other));

    Program program;
    ASSERT_TRUE(program.session.running()) << "Xvfb did not start";
    ASSERT_TRUE(program.ready);
    // "... already exists. Do you want to replace it?"
    ASSERT_EQ(test::askToSave(program.session, program.places.saveImage(), picture), "");
    fs::create_symlink("third.bmp", folder.path / "swap");
    fs::rename(folder.path / "swap", picture);
    program.session.key("y"); // Yes

    // The refusal comes up beside the main window, both captioned with the program's name.
    ASSERT_TRUE(program.session.waitForWindows("^Cubiscope$", 2));
    EXPECT_TRUE(fs::is_symlink(picture));
    EXPECT_EQ(fs::read_symlink(picture), "third.bmp");
    EXPECT_EQ(test::fileContents(third), other);
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"picture.bmp", "third.bmp"}));

    program.session.key("Return"); // OK
    ASSERT_TRUE(
        program.session.waitForWindows("^Cubiscope$", 1, 10s, test::XSession::Keyboard::Anywhere));
    program.session.key("Escape"); // to the main window, under the pointer
    EXPECT_EQ(program.session.waitForExit(10s), 0);
}

// A file that grants a named user access through its ACL, and carries a note in a user
// attribute, keeps both, and its mode, when the picture replaces it.
TEST(EndToEnd, AReplacedFileKeepsItsAclAndAttributes)
{
    PictureFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path picture = folder.path / "picture.bmp";
    ASSERT_TRUE(writeFile(picture, "the earlier picture"));
    const char *const acl = "u::rw-,u:1234:rw-,g::r--,m::rw-,o::---";
    acl_t given = acl_from_text(acl);
    ASSERT_TRUE(given);
    const bool aclSet = acl_set_file(picture.c_str(), ACL_TYPE_ACCESS, given) == 0;
    acl_free(given);
    if (!aclSet || ::setxattr(picture.c_str(), "user.comment", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no ACLs or user attributes on " << folder.path;
    struct stat before = {};
    ASSERT_EQ(::stat(picture.c_str(), &before), 0);

    Program program;
    ASSERT_TRUE(program.session.running()) << "Xvfb did not start";
    ASSERT_TRUE(program.ready);
    const Raster drawn = program.drawAndReplace(picture);
    ASSERT_GT(drawn.width(), 0);

    const std::string expected = test::bmpFileBytes(drawn);
    const std::string file = test::waitForFile(picture, expected.size());
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
    EXPECT_EQ(aclText(picture), acl);
    EXPECT_EQ(attribute(picture, "user.comment"), "kept");
    struct stat after = {};
    ASSERT_EQ(::stat(picture.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);

    program.session.key("Escape");
    EXPECT_EQ(program.session.waitForExit(10s), 0);
}

// Yes to the replace question, where saving used to fail: on a USB stick (exFAT through FUSE,
// which keeps no ACLs) the picture replaces the file; under a file size limit below the
// picture's size the program says why it could not save, keeps the earlier file, and goes on.
TEST(EndToEnd, ReplacesAFileOnAUsbStickAndSurvivesAFileSizeLimit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system through FUSE needs root";
    ASSERT_TRUE(test::privateMounts());
    PictureFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const test::FuseFolder stick(test::FuseFolder::Kind::Exfat, folder.path / "stick");
    ASSERT_EQ(stick.failure(), "");
    struct Case {
        const char *name;
        fs::path folder;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        {"on a USB stick", stick.root()},
        {"under a file size limit", folder.path / "limited", 64 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.folder);
        const fs::path picture = c.folder / "picture.bmp";
        const std::string earlier = "the earlier picture";
        ASSERT_TRUE(writeFile(picture, earlier));

        Program program(c.fileSizeLimit);
        ASSERT_TRUE(program.session.running()) << "Xvfb did not start";
        ASSERT_TRUE(program.ready);
        const Raster drawn = program.drawAndReplace(picture);
        ASSERT_GT(drawn.width(), 0);

        if (c.fileSizeLimit == RLIM_INFINITY) {
            const std::string expected = test::bmpFileBytes(drawn);
            const std::string file = test::waitForFile(picture, expected.size());
            EXPECT_EQ(file.size(), expected.size());
            EXPECT_TRUE(file == expected);
        } else {
            // "Stream write error." beside the main window, both captioned with the program's
            // name.
            ASSERT_TRUE(program.session.waitForWindows("^Cubiscope$", 2));
            EXPECT_EQ(test::fileContents(picture), earlier);
            program.session.key("Return"); // OK
            ASSERT_TRUE(program.session.waitForWindows("^Cubiscope$", 1, 10s,
                                                       test::XSession::Keyboard::Anywhere));
        }
        EXPECT_EQ(namesIn(c.folder), std::vector<std::string>{"picture.bmp"});
        program.session.key("Escape");
        EXPECT_EQ(program.session.waitForExit(10s), 0);
    }
}

// While the picture is being written to a folder whose sync hangs (a network share, a USB stick),
// the window answers the desktop's pings, so that no desktop offers to end it, and takes no
// click; once the sync goes on, the picture is whole.
TEST(EndToEnd, AnswersPingsAndTakesNoClickWhileItSavesToASlowFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system through FUSE needs root";
    if (std::system("/usr/bin/python3 -c 'import fusepy' 2> /dev/null") != 0)
        GTEST_SKIP() << "the slow folder needs python3-fusepy";
    ASSERT_TRUE(test::privateMounts());
    PictureFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path backing = folder.path / "backing";
    const fs::path slow = folder.path / "slow";
    const fs::path gate = folder.path / "gate";
    for (const fs::path &made : {backing, slow, gate})
        ASSERT_TRUE(fs::create_directory(made));

    Program program;
    ASSERT_TRUE(program.session.running()) << "Xvfb did not start";
    ASSERT_TRUE(program.ready);
    program.session.start({"/usr/bin/python3", CUBISCOPE_SLOW_FOLDER, backing.string(),
                           slow.string(), "wait:" + gate.string(), "0"});
    const auto mounted = [&] {
        struct statfs info = {};
        return ::statfs(slow.c_str(), &info) == 0 && info.f_type == 0x65735546; // FUSE
    };
    const auto waitFor = [](const std::function<bool()> &condition) {
        for (int i = 0; i < 600 && !condition(); ++i)
            std::this_thread::sleep_for(50ms);
        return condition();
    };
    ASSERT_TRUE(waitFor(mounted)) << "the slow folder was not mounted";

    const fs::path picture = slow / "picture.bmp";
    const Raster drawn = program.drawAndReplace(picture); // Yes: create it
    ASSERT_GT(drawn.width(), 0);
    ASSERT_TRUE(waitFor([&] { return fs::exists(gate / "waiting"); }))
        << "the picture's sync did not begin";

    test::XWindows windows(program.session.display());
    const std::vector<test::WindowId> found = windows.search("^Cubiscope$");
    ASSERT_FALSE(found.empty());
    const test::WindowId window = found.back();
    EXPECT_TRUE(windows.answersPing(window, 30s));
    // A click on another lattice cell; the answer to the next ping comes after it was handled.
    const Point elsewhere = program.places.inPicture({135, 40});
    program.session.click(elsewhere.x, elsewhere.y);
    EXPECT_TRUE(windows.answersPing(window, 30s));
    EXPECT_EQ(program.session.screenshot(program.places.drawingArea()), drawn);
    EXPECT_FALSE(fs::exists(picture));

    ASSERT_TRUE(writeFile(gate / "go", ""));
    const std::string expected = test::bmpFileBytes(drawn);
    const std::string file = test::waitForFile(picture.string(), expected.size());
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
    program.session.key("Escape");
    EXPECT_EQ(program.session.waitForExit(10s), 0);
    ::umount2(slow.c_str(), MNT_DETACH);
}
