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
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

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

// The program on a bare 1024 × 768 screen, with the blank picture shown.
struct Program {
    Program() : places(1024, 768)
    {
        if (!session.running())
            return;
        session.launch(CUBISCOPE_PROGRAM);
        const Rect area = places.drawingArea();
        const Raster blank = blankPicture(area.width, area.height);
        ready = session.waitForScreen(
                    area, [&](const Raster &shown) { return shown == blank; }, 20s) == blank;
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
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"picture.bmp", "third.bmp"}));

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
    const Rect area = program.places.drawingArea();
    const Point cube = program.places.inPicture({75, 40});
    program.session.click(cube.x, cube.y);
    const Raster blank = blankPicture(area.width, area.height);
    const Raster drawn = program.session.waitForScreen(
        area, [&](const Raster &shown) { return shown != blank; }, 10s);
    ASSERT_NE(drawn, blank);
    ASSERT_EQ(test::askToSave(program.session, program.places.saveImage(), picture), "");
    program.session.key("y"); // Yes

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
