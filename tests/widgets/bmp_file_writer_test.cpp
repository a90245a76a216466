#include "core/BmpEncoder.h"
#include "core/Lattice.h"
#include "support/BmpBytes.h"
#include "support/PictureText.h"
#include "widgets/save/BmpFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace cubiscope;

namespace {

constexpr uid_t Nobody = 65534; // and its group, nogroup
constexpr uid_t Root = 0;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statusOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Sets the mode, then the owner and the owner's group (the root group for root, nogroup for
// nobody), then the mode again: a change of owner clears the set-user and set-group bits.
void setModeAndOwner(const QString &path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    if (owner != geteuid()) {
        ASSERT_EQ(::lchown(name.constData(), owner, owner), 0);
    }
    if (!S_ISLNK(statusOf(path).st_mode)) {
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
    }
}

// A marked blank picture: a flipped, shifted or mirrored file would not match it.
Raster markedPicture()
{
    Raster picture = blankPicture(986, 500);
    picture.setPixel(0, 0, colours::Red);
    picture.setPixel(985, 0, colours::Green);
    picture.setPixel(0, 499, colours::Blue);
    return picture;
}

struct ProbeRun {
    int status = -1;
    std::string output;
};

ProbeRun runProbe(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), CUBISCOPE_SAVE_PROBE);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ProbeRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// One entry of a folder tree as the file system holds it: its kind, mode and owners, and its
// bytes (a regular file's, as a digest) or its link's target. Nothing is opened but regular files.
struct Entry {
    std::string status;
    std::string content;
    bool operator==(const Entry &) const = default;
};

void PrintTo(const Entry &entry, std::ostream *out)
{
    *out << entry.status << ' ' << entry.content;
}

Entry entryOf(const std::filesystem::path &path)
{
    const struct stat info = statusOf(QString::fromStdString(path.string()));
    Entry entry;
    entry.status = std::to_string(info.st_mode) + ' ' + std::to_string(info.st_uid) + ':' +
                   std::to_string(info.st_gid);
    if (S_ISREG(info.st_mode)) {
        entry.content = QCryptographicHash::hash(contents(QString::fromStdString(path.string())),
                                                 QCryptographicHash::Sha256)
                            .toHex()
                            .toStdString();
    } else if (S_ISLNK(info.st_mode)) {
        entry.content = std::filesystem::read_symlink(path).string();
    }
    return entry;
}

// Every entry under `root`, by its name relative to it.
std::map<std::string, Entry> snapshot(const QString &root)
{
    std::map<std::string, Entry> tree;
    const std::filesystem::path top = root.toStdString();
    for (const auto &item : std::filesystem::recursive_directory_iterator(top))
        tree[item.path().lexically_relative(top).string()] = entryOf(item.path());
    return tree;
}

Entry entryIn(const std::map<std::string, Entry> &tree, const std::string &name)
{
    const auto found = tree.find(name);
    return found == tree.end() ? Entry{"missing", ""} : found->second;
}

std::vector<std::string> names(const std::map<std::string, Entry> &tree)
{
    std::vector<std::string> result;
    for (const auto &[name, entry] : tree)
        result.push_back(name);
    return result;
}

bool makeSocket(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        handle >= 0 && ::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (handle >= 0)
        ::close(handle);
    return bound;
}

} // namespace

TEST(BmpFileWriter, WritesTheEncodedPictureThatQtReadsBackExactly)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    const Raster picture = markedPicture();
    ASSERT_EQ(writeBmpFile(path, picture), std::nullopt);
    EXPECT_EQ(contents(path), QByteArray::fromStdString(test::bmpFileBytes(picture)));
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("picture.bmp")});

    const QImage image(path, "BMP");
    ASSERT_EQ(image.size(), QSize(986, 500));
    Raster readBack(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            readBack.setPixel(x, y, image.pixel(x, y));
    EXPECT_EQ(test::pictureDifference(readBack, picture), "");
}

// A replaced file keeps its owner, its group and its whole mode, special bits too, whoever owns
// it (a file of another user only where the tests run as root).
TEST(BmpFileWriter, ReplacesAFileWholeAndKeepsItsOwnerAndMode)
{
    struct Case {
        mode_t mode;
        bool anotherUsersFile = false;
    };
    const Case cases[] = {
        {0640}, {0604}, {0751}, {04755}, {0640, true}, {0200, true}, {02660, true},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    const Raster picture = markedPicture();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::oct << c.mode << (c.anotherUsersFile ? " of nobody" : ""));
        if (c.anotherUsersFile && geteuid() != Root)
            continue; // only root can give a file away
        const uid_t owner = c.anotherUsersFile ? Nobody : geteuid();
        // The earlier file is longer than the new one: none of its bytes may remain.
        writeFile(path, QByteArray(3'000'000, 'x'));
        setModeAndOwner(path, c.mode, owner);
        const struct stat before = statusOf(path);
        ASSERT_EQ(writeBmpFile(path, picture), std::nullopt);
        EXPECT_EQ(contents(path), QByteArray::fromStdString(test::bmpFileBytes(picture)));
        const struct stat after = statusOf(path);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("picture.bmp")});
        ::unlink(QFile::encodeName(path).constData());
    }
}

// Each save for real, in a process of its own: as an unprivileged user where permissions matter
// (or as root, where root's powers are the point), under a file size limit for a write that fails
// part-way, with a system call made to fail. A failure must leave everything as it was, nothing
// left over either; a save that goes through changes only the one file it writes, which keeps its
// owner and mode, and a link to it stays a link.
TEST(BmpFileWriter, FailuresChangeNothingAndSavesOnlyTheirFile)
{
    enum class At { Nothing, File, Fifo, Socket, Device, Link };
    enum class Saver { Nobody, Root };
    enum class Who { Saver, Other };
    enum class Expect { Written, CannotCreate, StreamWriteError };
    struct Case {
        const char *name;
        At at;             // what the name is before the save
        mode_t fileMode;   // of the file there, or of the file its link leads to
        mode_t folderMode; // of the folder that holds the name
        std::vector<std::string> options;
        Expect expect;
        Saver saver = Saver::Nobody; // nobody stands for the user who runs the tests when not root
        Who fileOwner = Who::Saver;  // of the file, node or link at the name
        Who folderOwner = Who::Saver;
        QString fileName = QStringLiteral("picture.bmp");
    };
    const std::vector<std::string> none;
    const std::vector<std::string> sizeLimit{"--file-size-limit", "4096"};
    const std::vector<std::string> refuseRename{"--refuse-rename"};
    const std::vector<std::string> noTmpfile{"--no-unnamed-temporary-files"};
    const auto both = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const QString longName = QString(247, QLatin1Char('n')) + QStringLiteral(".bmp");
    const Case cases[] = {
        {"writable file and folder (the set-up works)", At::File, 0644, 0755, none,
         Expect::Written},
        {"read-only file", At::File, 0444, 0755, none, Expect::CannotCreate},
        {"file readable by its owner only", At::File, 0400, 0755, none, Expect::CannotCreate},
        {"file without any permission", At::File, 0000, 0755, none, Expect::CannotCreate},
        {"writable file in a read-only folder", At::File, 0644, 0555, none, Expect::CannotCreate},
        {"new file in a read-only folder", At::Nothing, 0, 0555, none, Expect::CannotCreate},
        {"write beyond the file size limit", At::File, 0644, 0755, sizeLimit,
         Expect::StreamWriteError},
        {"name the file system rejects", At::Nothing, 0, 0755, none, Expect::CannotCreate,
         Saver::Nobody, Who::Saver, Who::Saver,
         QString(300, QLatin1Char('n')) + QStringLiteral(".bmp")},
        {"existing 251-byte name", At::File, 0644, 0755, none, Expect::Written, Saver::Nobody,
         Who::Saver, Who::Saver, longName},
        {"FIFO", At::Fifo, 0666, 0755, none, Expect::CannotCreate},
        {"socket", At::Socket, 0666, 0755, none, Expect::CannotCreate},
        {"device node, saved by root", At::Device, 0666, 0755, none, Expect::CannotCreate,
         Saver::Root},
        {"read-only file, saved by root", At::File, 0444, 0755, none, Expect::CannotCreate,
         Saver::Root, Who::Other},
        {"file readable by its owner only, saved by root", At::File, 0400, 0755, none,
         Expect::CannotCreate, Saver::Root, Who::Other},
        {"file without any permission, saved by root", At::File, 0000, 0755, none,
         Expect::CannotCreate, Saver::Root, Who::Other},
        {"another user's file, saved by root", At::File, 0640, 0755, none, Expect::Written,
         Saver::Root, Who::Other},
        {"another user's writable file in one's own folder", At::File, 0666, 0755, none,
         Expect::CannotCreate, Saver::Nobody, Who::Other},
        {"rename refused once the data is written", At::File, 0644, 0755, refuseRename,
         Expect::CannotCreate},
        {"no unnamed temporary files (the set-up works)", At::File, 0644, 0755, noTmpfile,
         Expect::Written},
        {"no unnamed temporary files, new file", At::Nothing, 0, 0755, noTmpfile, Expect::Written},
        {"no unnamed temporary files, write beyond the limit", At::File, 0644, 0755,
         both(noTmpfile, sizeLimit), Expect::StreamWriteError},
        {"no unnamed temporary files, rename refused", At::File, 0644, 0755,
         both(noTmpfile, refuseRename), Expect::CannotCreate},
        {"one's own link in a sticky world-writable folder", At::Link, 0640, 01777, none,
         Expect::Written},
        {"another user's link in a sticky world-writable folder", At::Link, 0640, 01777, none,
         Expect::CannotCreate, Saver::Root, Who::Other},
        {"one's own link in another user's sticky world-writable folder", At::Link, 0640, 01777,
         none, Expect::Written, Saver::Root, Who::Saver, Who::Other},
        {"the folder owner's link in a sticky world-writable folder", At::Link, 0640, 01777, none,
         Expect::Written, Saver::Root, Who::Other, Who::Other},
        {"another user's link in a folder that is not sticky", At::Link, 0640, 0777, none,
         Expect::Written, Saver::Root, Who::Other},
    };
    const QByteArray earlier(3000, '\x5a');
    const bool root = geteuid() == Root;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool needsRoot = c.saver == Saver::Root || c.fileOwner == Who::Other ||
                               c.folderOwner == Who::Other || c.at == At::Device;
        if (needsRoot && !root)
            continue; // only root can give files away and make device nodes
        const uid_t saver = !root ? geteuid() : c.saver == Saver::Root ? Root : Nobody;
        const uid_t other = saver == Root ? Nobody : Root;
        const auto owner = [&](Who who) { return who == Who::Saver ? saver : other; };

        QTemporaryDir scratch;
        ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
        const QString folder = scratch.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + QLatin1Char('/') + c.fileName;
        const QByteArray name = QFile::encodeName(path);
        // A link leads to a file of the saver's in a folder of the saver's own.
        const QString target = scratch.filePath(QStringLiteral("private/target.bmp"));
        QString written = path;
        switch (c.at) {
        case At::Nothing:
            break;
        case At::File:
            writeFile(path, earlier);
            break;
        case At::Fifo:
            ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
            break;
        case At::Socket:
            ASSERT_TRUE(makeSocket(path));
            break;
        case At::Device: // like /dev/null
            ASSERT_EQ(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            break;
        case At::Link:
            ASSERT_TRUE(QDir().mkdir(scratch.filePath(QStringLiteral("private"))));
            setModeAndOwner(scratch.filePath(QStringLiteral("private")), 0700, saver);
            writeFile(target, earlier);
            setModeAndOwner(target, c.fileMode, saver);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
            written = target;
            break;
        }
        if (c.at != At::Nothing)
            setModeAndOwner(path, c.fileMode, owner(c.fileOwner));
        setModeAndOwner(folder, c.folderMode, owner(c.folderOwner));
        const std::map<std::string, Entry> before = snapshot(scratch.path());

        std::vector<std::string> arguments{path.toStdString(), "200", "100"};
        if (root && c.saver == Saver::Nobody)
            arguments.push_back("--as-nobody");
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProbeRun run = runProbe(arguments);

        switch (c.expect) {
        case Expect::Written:
            EXPECT_EQ(run.status, 0) << run.output;
            break;
        case Expect::CannotCreate:
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "Cannot create file " + path.toStdString() + ".");
            break;
        case Expect::StreamWriteError:
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "Stream write error.");
            break;
        }
        const std::map<std::string, Entry> after = snapshot(scratch.path());
        if (c.expect == Expect::Written) {
            const std::string key = QDir(scratch.path()).relativeFilePath(written).toStdString();
            std::vector<std::string> expectedNames = names(before);
            if (!before.contains(key))
                expectedNames.push_back(key);
            std::sort(expectedNames.begin(), expectedNames.end());
            EXPECT_EQ(names(after), expectedNames);
            EXPECT_EQ(contents(written).size(), 54 + 600 * 100);
            if (before.contains(key)) {
                EXPECT_EQ(entryIn(after, key).status, entryIn(before, key).status);
            }
            if (c.at == At::Link) {
                const std::string link = "folder/" + c.fileName.toStdString();
                EXPECT_EQ(entryIn(after, link), entryIn(before, link));
            }
        } else {
            EXPECT_EQ(after, before);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755); // lets the folder be removed
    }
}
