// The writer's rooms on their own: the path walk, the temporaries, the taking of a name and the
// new file. The saves that tie them together are tested in replacing_file_test.cpp.
#include "platform/NameTaking.h"
#include "platform/NewFile.h"
#include "platform/PathWalk.h"
#include "platform/Temporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace cubiscope::writer;
namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed afterwards.
struct Folder {
    Folder()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string name = (tmp && *tmp ? tmp : "/tmp") + std::string("/cubiscope-rooms-XXXXXX");
        // mkdtemp writes the letters it picks over the X's in the string's own buffer. When it
        // fails, path stays empty, the open below fails too and descriptor is -1, which each test
        // asserts against before it goes on.
        if (::mkdtemp(name.data()))
            path = name;
        descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
    int descriptor = -1;
};

std::string contents(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PathWalk, SplitsAPathAsTheKernelReadsIt)
{
    struct Case {
        std::string path, folder, name;
    };
    // A bare name lies in the current folder, a name right under the root keeps the slash as its
    // folder, and a trailing slash leaves the name empty.
    const Case cases[] = {
        {"picture.bmp", ".", "picture.bmp"},
        {"/picture.bmp", "/", "picture.bmp"},
        {"/home/ann/picture.bmp", "/home/ann", "picture.bmp"},
        {"pictures/", "pictures", ""},
    };
    for (const Case &c : cases) {
        const Place place = split(c.path);
        EXPECT_EQ(place.folder, c.folder) << c.path;
        EXPECT_EQ(place.name, c.name) << c.path;
    }
}

TEST(PathWalk, FollowsLinksToFoldersButNotInCircles)
{
    Folder f;
    ASSERT_GE(f.descriptor, 0);
    // A relative link is read from the folder it lies in, so these targets hold wherever the
    // test's folder is. one and two point at each other, while dangling is a link that exists and
    // leads to nothing.
    fs::create_directory(f.path / "real");
    fs::create_directory_symlink("real", f.path / "linked");
    fs::create_symlink("two", f.path / "one");
    fs::create_symlink("one", f.path / "two");
    fs::create_symlink("real/missing", f.path / "dangling");

    Walk walk;
    const int reached = walk.open(f.descriptor, "linked");
    ASSERT_GE(reached, 0);
    struct stat got = {};
    struct stat real = {};
    EXPECT_EQ(::fstat(reached, &got), 0);
    EXPECT_EQ(::stat((f.path / "real").c_str(), &real), 0);
    // Device and inode number together tell one folder from every other, so equal pairs mean that
    // the walk went through the link to real itself.
    EXPECT_TRUE(got.st_dev == real.st_dev && got.st_ino == real.st_ino);
    ::close(reached);

    struct Case {
        const char *path;
        int error;
    };
    for (const Case &c : {Case{"one", ELOOP}, Case{"dangling", ENOENT}, Case{"missing", ENOENT}}) {
        // Each case gets a walk of its own, so nothing an earlier one kept can show in refused().
        // Clearing errno first keeps an old value from passing as this call's.
        Walk another;
        errno = 0;
        EXPECT_EQ(another.open(f.descriptor, c.path), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_FALSE(another.refused());
    }
}

TEST(Temporaries, AreMadeUnderNamesOfTheirOwnPattern)
{
    Folder f;
    ASSERT_GE(f.descriptor, 0);
    std::string name;
    const int file = createTemporary(f.descriptor, 0600, name);
    ASSERT_GE(file, 0);
    ::close(file);
    EXPECT_TRUE(isTemporaryName(name)) << name;
    EXPECT_TRUE(fs::is_regular_file(f.path / name));
    EXPECT_NE(temporaryName(), temporaryName());
    // Each of the first five misses the pattern in one respect: 3 letters in the middle, the wrong
    // ending, a small c at the start, capitals in the middle, and 17 letters instead of 16.
    for (const char *other :
         {"Cubiscope-abc.tmp", "Cubiscope-abcdefghijklmnop.bmp", "cubiscope-abcdefghijklmnop.tmp",
          "Cubiscope-ABCDEFGHIJKLMNOP.tmp", "Cubiscope-abcdefghijklmnopq.tmp", "picture.bmp"})
        EXPECT_FALSE(isTemporaryName(other)) << other;
}

TEST(NameTaking, ANewNameIsTakenOnlyWhileItIsFree)
{
    Folder f;
    ASSERT_GE(f.descriptor, 0);
    // Each stream is a temporary that ends with its statement, so the bytes are written and the
    // file closed before a rename is tried.
    std::ofstream(f.path / "first") << "first";
    std::ofstream(f.path / "second") << "second";
    std::ofstream(f.path / "taken") << "taken";
    errno = 0;
    EXPECT_FALSE(renameWithoutReplacing(f.descriptor, "first", "taken"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(contents(f.path / "taken"), "taken");
    EXPECT_TRUE(renameWithoutReplacing(f.descriptor, "second", "free"));
    EXPECT_EQ(contents(f.path / "free"), "second");
    EXPECT_FALSE(fs::exists(f.path / "second"));
}

TEST(NewFile, TakesANewNameOnlyWhileItIsFree)
{
    for (const bool plantedMeanwhile : {false, true}) { // by another program, before the commit
        Folder f;
        ASSERT_GE(f.descriptor, 0);
        {
            // The inner block ends the NewFile before the folder is listed, so a temporary still
            // there after its destructor would show up as a second entry.
            NewFile file;
            ASSERT_TRUE(file.make(f.descriptor, "picture.bmp", false, false).done());
            EXPECT_EQ(::write(file.descriptor(), "new", 3), 3);
            // The name was free when make ran and is occupied only now, so it is takeNewName that
            // has to notice.
            if (plantedMeanwhile)
                std::ofstream(f.path / "picture.bmp") << "planted";
            const Step taken = file.takeNewName();
            EXPECT_EQ(taken.done(), !plantedMeanwhile);
            EXPECT_EQ(taken.problem, plantedMeanwhile ? cubiscope::SaveProblem::Appeared
                                                      : cubiscope::SaveProblem::None);
        }
        EXPECT_EQ(entries(f.path), std::vector<std::string>{"picture.bmp"}) << plantedMeanwhile;
        EXPECT_EQ(contents(f.path / "picture.bmp"), plantedMeanwhile ? "planted" : "new");
    }
}
