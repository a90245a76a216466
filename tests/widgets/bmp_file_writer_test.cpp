#include "core/BmpEncoder.h"
#include "core/Lattice.h"
#include "support/BmpBytes.h"
#include "support/PictureText.h"
#include "widgets/BmpFileWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace cubiscope;

namespace {

constexpr uid_t Nobody = 65534;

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

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void setModeAndOwner(const QString &path, mode_t mode, bool toNobody)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
    if (toNobody) {
        ASSERT_EQ(::chown(name.constData(), Nobody, Nobody), 0);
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

TEST(BmpFileWriter, ReplacesAFileWholeAndKeepsItsPermissionBits)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    const Raster picture = markedPicture();
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0751)}) {
        SCOPED_TRACE(mode);
        // The earlier file is longer than the new one: none of its bytes may remain.
        writeFile(path, QByteArray(3'000'000, 'x'));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_EQ(writeBmpFile(path, picture), std::nullopt);
        EXPECT_EQ(contents(path), QByteArray::fromStdString(test::bmpFileBytes(picture)));
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("picture.bmp")});
    }
}

// Each failure for real, in a process of its own: as an unprivileged user where permissions
// matter, under a file size limit for a write that fails part-way. The earlier file must stay
// byte for byte as it was, and nothing else may be left in the folder.
TEST(BmpFileWriter, FailuresLeaveTheEarlierFileAsItWas)
{
    enum class Expect { Written, CannotCreate, StreamWriteError };
    struct Case {
        const char *name;
        bool earlierFile;
        mode_t fileMode;
        mode_t folderMode;
        std::vector<std::string> options;
        Expect expect;
        QString fileName = QStringLiteral("picture.bmp");
    };
    const std::string nobody = geteuid() == 0 ? "--as-nobody" : "";
    const Case cases[] = {
        {"writable file and folder (the set-up works)",
         true,
         0644,
         0755,
         {nobody},
         Expect::Written},
        {"read-only file", true, 0444, 0755, {nobody}, Expect::CannotCreate},
        {"writable file in a read-only folder", true, 0644, 0555, {nobody}, Expect::CannotCreate},
        {"new file in a read-only folder", false, 0, 0555, {nobody}, Expect::CannotCreate},
        {"write beyond the file size limit",
         true,
         0644,
         0755,
         {"--file-size-limit", "4096"},
         Expect::StreamWriteError},
        {"name the file system rejects",
         false,
         0,
         0755,
         {},
         Expect::CannotCreate,
         QString(300, QLatin1Char('n')) + QStringLiteral(".bmp")},
    };
    const QByteArray earlier(3000, '\x5a');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
        const QString folder = scratch.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + QLatin1Char('/') + c.fileName;
        const bool toNobody = geteuid() == 0;
        if (c.earlierFile) {
            writeFile(path, earlier);
            setModeAndOwner(path, c.fileMode, toNobody);
        }
        setModeAndOwner(folder, c.folderMode, toNobody);
        const QStringList before = entries(folder);

        std::vector<std::string> arguments{path.toStdString(), "200", "100"};
        for (const std::string &option : c.options)
            if (!option.empty())
                arguments.push_back(option);
        const ProbeRun run = runProbe(arguments);

        const std::string cannotCreate = "Cannot create file " + path.toStdString() + ".";
        switch (c.expect) {
        case Expect::Written:
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(contents(path).size(), 54 + 600 * 100);
            break;
        case Expect::CannotCreate:
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, cannotCreate);
            break;
        case Expect::StreamWriteError:
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "Stream write error.");
            break;
        }
        if (c.expect != Expect::Written) {
            EXPECT_EQ(entries(folder), before);
            if (c.earlierFile) {
                EXPECT_EQ(contents(path), earlier);
                EXPECT_EQ(modeOf(path), c.fileMode);
            }
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755); // lets the folder be removed
    }
}
