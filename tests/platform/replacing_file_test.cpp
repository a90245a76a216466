#include "FuseFolder.h"
#include "ProbePicture.h"
#include "platform/ReplacingFile.h"
#include "support/BmpBytes.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <ostream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace cubiscope;

namespace {

constexpr uid_t Nobody = 65534; // and its group, nogroup
constexpr uid_t Root = 0;

namespace fs = std::filesystem;

struct ProcessRun {
    int status = -1;
    std::string output;
};

// Runs a program (looked up on the PATH) and waits for it; its exit status and what it printed.
// With `answer`, each line that it prints is a step at which it waits for a line: `answer` sees
// the step first, and the output is what follows the last step.
ProcessRun run(std::vector<std::string> arguments,
               const std::function<void(const std::string &step)> &answer = {})
{
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ProcessRun result;
    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, std::size_t(n));
        for (std::size_t end; answer && (end = result.output.find('\n')) != std::string::npos;) {
            answer(result.output.substr(0, end));
            result.output.erase(0, end + 1);
            if (::write(in[1], "\n", 1) != 1)
                break;
        }
    }
    close(out[0]);
    close(in[1]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

std::string contents(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return bool(file.flush());
}

// Sets the owner and group, then the mode: a change of owner clears the set-user and set-group
// bits. A link keeps its mode.
void setModeAndOwner(const fs::path &path, mode_t mode, uid_t owner, gid_t group)
{
    ASSERT_EQ(::lchown(path.c_str(), owner, group), 0) << path;
    struct stat info = {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    if (!S_ISLNK(info.st_mode)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
}

// The kernel's flags of a file or folder (chattr); false where the file system keeps none.
bool setFlag(const fs::path &path, int flag, bool on)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    done = done && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(file);
    return done;
}

bool setAcl(const fs::path &path, acl_type_t type, const char *text)
{
    acl_t acl = acl_from_text(text);
    const bool set = acl && acl_set_file(path.c_str(), type, acl) == 0;
    if (acl)
        acl_free(acl);
    return set;
}

// Lets the program in the file take any user's identity (cap_setuid=ep), as setcap would.
bool setCapabilities(const fs::path &path)
{
    vfs_cap_data capabilities{};
    capabilities.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    capabilities.data[0].permitted = 1u << CAP_SETUID;
    return ::setxattr(path.c_str(), "security.capability", &capabilities, XATTR_CAPS_SZ_2, 0) == 0;
}

// An ACL in short text, numeric ids: "u::rw-,u:1234:rw-,g::r--,m::rw-,o::---"; empty for none,
// or for one that says no more than the mode.
std::string aclText(const fs::path &path, acl_type_t type)
{
    acl_t acl = acl_get_file(path.c_str(), type);
    if (!acl)
        return {};
    std::string text;
    if (acl_entries(acl) > 0 && (type == ACL_TYPE_DEFAULT || acl_equiv_mode(acl, nullptr) != 0)) {
        char *shown = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
        text = shown ? shown : "?";
        acl_free(shown);
    }
    acl_free(acl);
    return text;
}

// The user's extended attributes, as "name=value" in the order of their names.
std::string userAttributes(const fs::path &path)
{
    std::string names(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    std::map<std::string, std::string> found;
    for (std::size_t at = 0; size > 0 && at < std::size_t(size);) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (!name.starts_with("user."))
            continue;
        std::string value(65536, '\0');
        const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        found[name] = length < 0 ? "?" : value.substr(0, std::size_t(length));
    }
    std::string text;
    for (const auto &[name, value] : found)
        text += name + '=' + value + ';';
    return text;
}

// The file capabilities of a file, as the bytes the kernel keeps; empty for none.
std::string capabilities(const fs::path &path)
{
    std::string value(256, '\0');
    const ssize_t length =
        ::lgetxattr(path.c_str(), "security.capability", value.data(), value.size());
    return length < 0 ? std::string() : value.substr(0, std::size_t(length));
}

// One entry of a folder tree as the file system holds it: its kind, mode and owners, its bytes
// (a regular file's, as a digest) or its link's target, its ACL (a folder's default ACL too), its
// user attributes and its file capabilities.
struct Entry {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string content;
    std::string acl;
    std::string attributes;
    std::string capabilities;
    bool operator==(const Entry &) const = default;
};

void PrintTo(const Entry &entry, std::ostream *out)
{
    *out << std::oct << entry.mode << std::dec << ' ' << entry.owner << ':' << entry.group << " ["
         << entry.content << "] acl " << entry.acl << " attributes " << entry.attributes
         << (entry.capabilities.empty() ? "" : " with capabilities");
}

std::string digest(const std::string &bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char byte : bytes)
        hash = (hash ^ std::uint8_t(byte)) * 0x100000001b3;
    std::ostringstream text;
    text << bytes.size() << " bytes #" << std::hex << hash;
    return text.str();
}

Entry entryOf(const fs::path &path)
{
    struct stat info = {};
    ::lstat(path.c_str(), &info);
    Entry entry;
    entry.mode = info.st_mode;
    entry.owner = info.st_uid;
    entry.group = info.st_gid;
    if (S_ISREG(info.st_mode))
        entry.content = digest(contents(path));
    else if (S_ISLNK(info.st_mode))
        entry.content = fs::read_symlink(path).string();
    if (!S_ISLNK(info.st_mode)) {
        entry.acl = aclText(path, ACL_TYPE_ACCESS);
        if (S_ISDIR(info.st_mode))
            entry.acl += '|' + aclText(path, ACL_TYPE_DEFAULT);
    }
    entry.attributes = userAttributes(path);
    entry.capabilities = capabilities(path);
    return entry;
}

using Tree = std::map<std::string, Entry>;

// Every entry under `root`, by its name relative to it.
Tree snapshot(const fs::path &root)
{
    Tree tree;
    for (const auto &item : fs::recursive_directory_iterator(root))
        tree[item.path().lexically_relative(root).string()] = entryOf(item.path());
    return tree;
}

bool makeSocket(const fs::path &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path)
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        handle >= 0 && ::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (handle >= 0)
        ::close(handle);
    return bound;
}

// Where the saves happen: an ext4 file system of its own where the tests may make one (as root,
// with a loop device, mounted in a mount namespace of the test's own, so that nothing is left
// mounted whatever becomes of the test), else a folder in TMPDIR. The ext4 one keeps ACLs, user
// attributes and the append-only flag, and can be filled up.
class Scratch {
public:
    Scratch()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string base = (tmp && *tmp ? tmp : "/tmp") + std::string("/cubiscope-platform-XXXXXX");
        if (!::mkdtemp(base.data()))
            return;
        m_base = base;
        ::chmod(m_base.c_str(), 0755); // others (nobody) pass through to the saves' folders
        m_root = m_base;
        if (::geteuid() == Root && mountDisk())
            m_root = m_base / "disk";
    }

    ~Scratch()
    {
        if (m_onDisk)
            ::umount2((m_base / "disk").c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

    bool ready() const { return !m_root.empty(); }
    const fs::path &base() const { return m_base; }
    const fs::path &root() const { return m_root; }
    bool onDisk() const { return m_onDisk; }

    // Fills the file system up to a few kilobytes, outside the saves' folders.
    bool fill()
    {
        struct statvfs space = {};
        if (!m_onDisk || ::statvfs(m_root.c_str(), &space) != 0)
            return false;
        const off_t free = off_t(space.f_bavail) * off_t(space.f_frsize) - 16 * 1024;
        const int filler = ::open((m_root / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const bool filled = filler >= 0 && free > 0 && ::fallocate(filler, 0, 0, free) == 0;
        if (filler >= 0)
            ::close(filler);
        return filled;
    }

    void empty() { ::unlink((m_root / "filler").c_str()); }

    // Uses up the file system's inodes with empty files, outside the saves' folders; its blocks
    // stay free.
    bool useUpInodes()
    {
        const fs::path files = m_root / "inodes";
        if (!m_onDisk || !fs::create_directory(files))
            return false;
        for (int i = 0;; ++i) {
            const int file = ::open((files / std::to_string(i)).c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (file < 0)
                return errno == ENOSPC;
            ::close(file);
        }
    }

    void freeInodes()
    {
        std::error_code ignored;
        fs::remove_all(m_root / "inodes", ignored);
    }

private:
    bool mountDisk()
    {
        const fs::path image = m_base / "disk.img";
        const fs::path mountPoint = m_base / "disk";
        const int file = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool sized = file >= 0 && ::ftruncate(file, 64 << 20) == 0;
        if (file >= 0)
            ::close(file);
        if (!sized || !fs::create_directory(mountPoint) || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        m_onDisk = run({"mkfs.ext4", "-q", "-F", "-m", "0", image.string()}).status == 0 &&
                   run({"mount", "-o", "loop", image.string(), mountPoint.string()}).status == 0;
        return m_onDisk && ::chmod(mountPoint.c_str(), 0755) == 0;
    }

    fs::path m_base;
    fs::path m_root;
    bool m_onDisk = false;
};

} // namespace

// Each save for real, in a process of its own (the probe): as an unprivileged user where
// permissions matter (or as root, where root's powers are the point), under a file size limit, on a
// full disk or with a system call made to fail, on FUSE file systems without ACLs, with the name
// changed while the dialog's question is open or once the picture is written. A failure must leave
// everything as it was, every entry's bytes, mode, owners, ACL and attributes, nothing left over
// either, and the report says that the earlier file is unchanged only where it is. A save that goes
// through changes only the one file it writes, which keeps its owner, group, mode, ACL and user
// attributes, but no set-ID bit or file capabilities, and a link to it stays a link; a new file
// gets what any new file gets there.
TEST(ReplacingFile, FailuresChangeNothingAndSavesOnlyTheirFile)
{
    enum class At { Nothing, File, Fifo, Socket, Device, Link, LinkedFolder, DanglingLink };
    enum class Saver { Nobody, Root };
    enum class Who { Saver, Other };
    enum class Mark { None, AppendOnlyFolder, AppendOnlyFile };
    // The file system: the scratch disk, or one through FUSE (a USB stick, a network folder).
    enum class On { Disk, Exfat, Sftp };
    // A file named like the writer's own in the folder before the save: abandoned by a killed
    // save a while ago, locked by a save still going on, written just now, another user's, or
    // a file of the user's that merely has such a name (without the writer's mark).
    // An unmarked picture: the beginning of a picture that the writer was writing, without its
    // mark, as on a file system that keeps no user attributes.
    enum class Temporary {
        None,
        Abandoned,
        Locked,
        Recent,
        AnotherUsers,
        UsersOwnFile,
        UnmarkedPicture
    };
    // What changes while the dialog's question is open, or once the picture is written, before
    // the commit.
    enum class Meanwhile {
        Nothing,
        LinkedElsewhere, // the file is swapped for a link to another file
        Planted,         // a file appears under a name chosen as a new one
        Removed,         // the file is removed
        Remade,          // the file is removed, and another made under its name
        Locked,          // another save holds the file's lock
        RenamedOver,     // before the commit, another file is renamed over the name
        FolderRemade,    // before the commit, the folder is removed and made again
        LinkPlanted,     // another user makes a link under a name chosen as a new one
    };
    struct Case {
        const char *name;
        At at = At::File;         // what the name is before the save
        mode_t fileMode = 0644;   // of the file there, or of the file its link leads to
        mode_t folderMode = 0755; // of the folder that holds the name
        std::vector<std::string> options = {};
        std::string expect = "Done None -"; // the probe's report
        Saver saver = Saver::Nobody; // nobody stands for the user who runs the tests when not root
        Who fileOwner = Who::Saver;  // of the file, node or link at the name
        Who fileGroup = Who::Saver;  // Other: a group that the saver is not in
        Who folderOwner = Who::Saver;
        std::string fileName = "picture.bmp";
        const char *fileAcl = nullptr;          // extended ACL of the file
        const char *folderDefaultAcl = nullptr; // what new files in the folder get
        bool attributes = false;                // user attributes on the file
        bool capabilities = false;              // file capabilities on the file
        bool secondName = false;                // the file has another name in the folder
        Mark mark = Mark::None;
        Temporary temporary = Temporary::None;
        bool diskFull = false;
        bool noInodes = false;
        Meanwhile meanwhile = Meanwhile::Nothing;
        On on = On::Disk;
        // The written file, where it is not as before: a new one's mode and ACL, or the group
        // that could not be kept (the saver's instead, without permissions), and its ACL then.
        mode_t newMode = 0644;
        const char *newAcl = nullptr;
        bool groupCleared = false;
        bool leftEmpty = false; // a failed save leaves an empty file under the name
    };
    const std::vector<std::string> sizeLimit{"--file-size-limit", "4096"};
    const std::vector<std::string> refuseRename{"--refuse-rename"};
    const std::vector<std::string> noTmpfile{"--no-unnamed-temporary-files"};
    const std::vector<std::string> withoutProc{"--without-proc"};
    const auto both = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::string tooLongPath;
    for (int i = 0; i < 2100; ++i)
        tooLongPath += "./";
    tooLongPath += "picture.bmp";
    const char *const sharedAcl = "u::rw-,u:1234:rw-,g::r--,m::rw-,o::---";
    const char *const folderAcl = "u::rwx,u:1234:rw-,g::r-x,m::rwx,o::r-x";
    // A name of the writer's own pattern.
    const std::string temporaryName = "Cubiscope-abc123def456gh78.tmp";
    // clang-format off
    const Case cases[] = {
        // The set-up works; owner, group and mode are kept, whoever owns the file, but no set-ID
        // bit or file capability, and none of the earlier (longer) file's bytes remain.
        {.name = "writable file and folder"},
        {.name = "own file 0640", .fileMode = 0640},
        {.name = "own file 0604", .fileMode = 0604},
        {.name = "own file 0751", .fileMode = 0751},
        {.name = "own set-user-ID file", .fileMode = 04755},
        {.name = "another user's 0640 file, saved by root", .fileMode = 0640, .saver = Saver::Root, .fileOwner = Who::Other, .fileGroup = Who::Other},
        {.name = "another user's write-only file, saved by root", .fileMode = 0200, .saver = Saver::Root, .fileOwner = Who::Other, .fileGroup = Who::Other},
        {.name = "another user's set-group-ID file, saved by root", .fileMode = 02660, .saver = Saver::Root, .fileOwner = Who::Other, .fileGroup = Who::Other},
        {.name = "another user's set-user-ID file with file capabilities, saved by root", .fileMode = 04755, .saver = Saver::Root, .fileOwner = Who::Other, .capabilities = true},
        {.name = "existing 251-byte name", .fileName = std::string(247, 'n') + ".bmp"},

        // Refusals.
        {.name = "read-only file", .fileMode = 0444, .expect = "CannotCreate ReadOnlyFile - kept"},
        {.name = "file readable by its owner only", .fileMode = 0400, .expect = "CannotCreate ReadOnlyFile - kept"},
        {.name = "file without any permission", .fileMode = 0000, .expect = "CannotCreate ReadOnlyFile - kept"},
        {.name = "writable file in a read-only folder", .folderMode = 0555, .expect = "CannotCreate FolderNotWritable EACCES kept"},
        {.name = "new file in a read-only folder", .at = At::Nothing, .folderMode = 0555, .expect = "CannotCreate FolderNotWritable EACCES"},
        {.name = "name the file system rejects", .at = At::Nothing, .expect = "CannotCreate NameTooLong ENAMETOOLONG", .fileName = std::string(300, 'n') + ".bmp"},
        {.name = "path longer than the system allows", .at = At::Nothing, .expect = "CannotCreate NameTooLong ENAMETOOLONG", .fileName = tooLongPath},
        {.name = "FIFO", .at = At::Fifo, .fileMode = 0666, .expect = "CannotCreate NotARegularFile -"},
        {.name = "socket", .at = At::Socket, .fileMode = 0666, .expect = "CannotCreate NotARegularFile -"},
        {.name = "device node, saved by root", .at = At::Device, .fileMode = 0666, .expect = "CannotCreate NotARegularFile -", .saver = Saver::Root},
        {.name = "read-only file, saved by root", .fileMode = 0444, .expect = "CannotCreate ReadOnlyFile - kept", .saver = Saver::Root, .fileOwner = Who::Other},
        {.name = "file readable by its owner only, saved by root", .fileMode = 0400, .expect = "CannotCreate ReadOnlyFile - kept", .saver = Saver::Root, .fileOwner = Who::Other},
        {.name = "file without any permission, saved by root", .fileMode = 0000, .expect = "CannotCreate ReadOnlyFile - kept", .saver = Saver::Root, .fileOwner = Who::Other},
        {.name = "another user's writable file in one's own folder", .fileMode = 0666, .expect = "CannotCreate AnotherUsersFile EPERM kept", .fileOwner = Who::Other, .fileGroup = Who::Other},
        {.name = "append-only file", .expect = "CannotCreate ProtectedFile EPERM kept", .saver = Saver::Root, .mark = Mark::AppendOnlyFile},

        // Faults for real: nothing changes, nothing is left.
        {.name = "write beyond the file size limit", .options = sizeLimit, .expect = "WriteFailed WriteError EFBIG kept"},
        {.name = "disk full", .expect = "WriteFailed WriteError ENOSPC kept", .diskFull = true},
        {.name = "no room for a new file", .options = {"--no-room-for-files"}, .expect = "CannotCreate NoSpace ENOSPC kept"},
        {.name = "no inodes left, blocks free", .expect = "CannotCreate NoInodes ENOSPC kept", .noInodes = true},
        {.name = "the new file's sync fails", .options = {"--fail-file-sync"}, .expect = "WriteFailed WriteError EIO kept"},
        {.name = "the new file's sync fails, new file", .at = At::Nothing, .options = {"--fail-file-sync"}, .expect = "WriteFailed WriteError EIO"},
        {.name = "rename refused once the data is written", .options = refuseRename, .expect = "CannotCreate NotPutInPlace EPERM kept"},
        {.name = "no unnamed temporary files", .options = noTmpfile},
        {.name = "no unnamed temporary files, new file", .at = At::Nothing, .options = noTmpfile},
        {.name = "no unnamed temporary files, write beyond the limit", .options = both(noTmpfile, sizeLimit), .expect = "WriteFailed WriteError EFBIG kept"},
        {.name = "no unnamed temporary files, rename refused", .options = both(noTmpfile, refuseRename), .expect = "CannotCreate NotPutInPlace EPERM kept"},
        {.name = "new file, rename refused (it is linked, not renamed)", .at = At::Nothing, .options = refuseRename},
        // The picture is in place; only its name may not be on disk yet.
        {.name = "folder sync fails", .options = {"--fail-folder-sync"}, .expect = "NotConfirmed FolderNotSynced EIO"},
        // A folder that the user may write in but not list cannot be synced itself: its file
        // system is.
        {.name = "folder one may write in but not list", .at = At::Nothing, .folderMode = 0733, .folderOwner = Who::Other},
        {.name = "folder one may write in but not list, its file system's sync fails", .at = At::Nothing, .folderMode = 0733, .options = {"--fail-file-system-sync"}, .expect = "NotConfirmed FolderNotSynced EIO", .folderOwner = Who::Other},
        // The writer's mark comes off before the file takes the name, or the save fails.
        {.name = "the mark cannot be taken off", .options = {"--fail-unmark"}, .expect = "CannotCreate NotPutInPlace EIO kept"},
        {.name = "the mark cannot be taken off, new file", .at = At::Nothing, .options = {"--fail-unmark"}, .expect = "CannotCreate NotPutInPlace EIO"},
        {.name = "no second descriptor for the new file", .options = {"--fail-dup"}, .expect = "CannotCreate SystemError EMFILE kept"},
        // Without /proc, attributes are read through the open file, and a new file is named from
        // the start.
        {.name = "no /proc, ACL and user attribute kept", .fileMode = 0660, .options = withoutProc, .fileAcl = sharedAcl, .attributes = true},
        {.name = "no /proc, new file", .at = At::Nothing, .options = withoutProc},

        // FUSE file systems without ACLs or user attributes, as USB sticks and network folders
        // are mounted; the exFAT one belongs to the saver, as a stick mounted for the user does.
        {.name = "exFAT through FUSE", .on = On::Exfat},
        {.name = "exFAT through FUSE, new file", .at = At::Nothing, .on = On::Exfat, .newMode = 0777},
        {.name = "SFTP through FUSE, saved by root", .fileMode = 0640, .saver = Saver::Root, .on = On::Sftp},
        {.name = "SFTP through FUSE, new file, saved by root", .at = At::Nothing, .saver = Saver::Root, .on = On::Sftp},

        // Links, at the name or on the way to it.
        {.name = "one's own link in a sticky world-writable folder", .at = At::Link, .fileMode = 0640, .folderMode = 01777},
        {.name = "another user's link in a sticky world-writable folder", .at = At::Link, .fileMode = 0640, .folderMode = 01777, .expect = "CannotCreate LinkNotFollowed -", .saver = Saver::Root, .fileOwner = Who::Other},
        {.name = "one's own link in another user's sticky world-writable folder", .at = At::Link, .fileMode = 0640, .folderMode = 01777, .saver = Saver::Root, .folderOwner = Who::Other},
        {.name = "the folder owner's link in a sticky world-writable folder", .at = At::Link, .fileMode = 0640, .folderMode = 01777, .saver = Saver::Root, .fileOwner = Who::Other, .folderOwner = Who::Other},
        {.name = "another user's link in a folder that is not sticky", .at = At::Link, .fileMode = 0640, .folderMode = 0777, .saver = Saver::Root, .fileOwner = Who::Other},
        {.name = "one's own link to a folder, in a sticky world-writable folder", .at = At::LinkedFolder, .fileMode = 0640, .folderMode = 01777},
        {.name = "another user's link to a folder, in a sticky world-writable folder", .at = At::LinkedFolder, .fileMode = 0640, .folderMode = 01777, .expect = "CannotCreate LinkNotFollowed -", .saver = Saver::Root, .fileOwner = Who::Other},

        // Who may read and write stays as it was.
        {.name = "ACL and user attribute kept", .fileMode = 0660, .fileAcl = sharedAcl, .attributes = true},
        {.name = "the folder's default ACL does not reach a file without one", .fileMode = 0640, .folderDefaultAcl = folderAcl},
        {.name = "new file in a folder with a default ACL gets it", .at = At::Nothing, .folderDefaultAcl = folderAcl, .newMode = 0664, .newAcl = "u::rw-,u:1234:rw-,g::r-x,m::rw-,o::r--"},
        {.name = "own file of a group the user is not in", .fileMode = 0664, .fileGroup = Who::Other, .groupCleared = true},
        {.name = "own set-group-ID file with an ACL, of a group the user is not in", .fileMode = 02660, .fileGroup = Who::Other, .fileAcl = "u::rw-,u:1234:rw-,g::rw-,m::rw-,o::---", .newAcl = "u::rw-,u:1234:rw-,g::---,m::rw-,o::---", .groupCleared = true},
        {.name = "the other name of a hard-linked file keeps the earlier picture", .secondName = true},

        // The answer to the dialog's question holds, or nothing is written.
        {.name = "file swapped for a link to another file after the question", .folderMode = 0775, .expect = "CannotCreate Changed -", .meanwhile = Meanwhile::LinkedElsewhere},
        {.name = "file planted after the create question, saved by root", .at = At::Nothing, .expect = "CannotCreate Appeared -", .saver = Saver::Root, .meanwhile = Meanwhile::Planted},
        {.name = "link planted after the create question in a folder all may write to, saved by root", .at = At::Nothing, .folderMode = 0777, .expect = "CannotCreate Appeared -", .saver = Saver::Root, .folderOwner = Who::Other, .meanwhile = Meanwhile::LinkPlanted},
        {.name = "new file through a link that led nowhere at the question", .at = At::DanglingLink},
        {.name = "file removed after the replace question", .expect = "CannotCreate Gone -", .meanwhile = Meanwhile::Removed},
        {.name = "another file made under the name during the question, saved by root", .expect = "CannotCreate Changed -", .saver = Saver::Root, .meanwhile = Meanwhile::Remade},
        {.name = "another file renamed over the name before the commit", .expect = "CannotCreate Changed -", .meanwhile = Meanwhile::RenamedOver},
        {.name = "the folder removed and made again before the commit", .expect = "CannotCreate NotPutInPlace ENOENT", .meanwhile = Meanwhile::FolderRemade},
        {.name = "another save is replacing the file", .expect = "CannotCreate InUse - kept", .meanwhile = Meanwhile::Locked},

        // Append-only folders: a new file is linked under its name, and nothing is replaced.
        {.name = "append-only folder, new file", .at = At::Nothing, .saver = Saver::Root, .mark = Mark::AppendOnlyFolder},
        {.name = "append-only folder, new file, no unnamed temporary files", .at = At::Nothing, .options = noTmpfile, .saver = Saver::Root, .mark = Mark::AppendOnlyFolder},
        {.name = "append-only folder, existing file", .expect = "CannotCreate AppendOnlyFolder EPERM kept", .saver = Saver::Root, .mark = Mark::AppendOnlyFolder},
        {.name = "append-only folder, existing file, no unnamed temporary files", .options = noTmpfile, .expect = "CannotCreate AppendOnlyFolder EPERM kept", .saver = Saver::Root, .mark = Mark::AppendOnlyFolder},
        // There the new file is made under its name, without /proc to link an unnamed one, and
        // room for it is reserved first; what cannot be removed is left empty, and said so.
        {.name = "append-only folder, no /proc, new file", .at = At::Nothing, .options = withoutProc, .saver = Saver::Root, .mark = Mark::AppendOnlyFolder},
        {.name = "append-only folder, no /proc, new file beyond the file size limit", .at = At::Nothing, .options = both(withoutProc, sizeLimit), .expect = "WriteFailed WriteError EFBIG empty", .saver = Saver::Root, .mark = Mark::AppendOnlyFolder, .leftEmpty = true},

        // What killed saves left: only the writer's own (named and marked so), unused, abandoned
        // ones go; the user's or, for root, anyone's.
        {.name = "an abandoned temporary file of one's own is removed", .temporary = Temporary::Abandoned},
        {.name = "an abandoned temporary file is removed on a new file's save", .at = At::Nothing, .options = noTmpfile, .temporary = Temporary::Abandoned},
        {.name = "a temporary file that a live save holds is kept", .temporary = Temporary::Locked},
        {.name = "a temporary file written just now is kept", .temporary = Temporary::Recent},
        {.name = "another user's temporary file is kept", .temporary = Temporary::AnotherUsers},
        {.name = "root removes another user's abandoned temporary file", .saver = Saver::Root, .temporary = Temporary::AnotherUsers},
        {.name = "a file of one's own named like a temporary file is kept", .temporary = Temporary::UsersOwnFile},
        {.name = "an unmarked picture is kept where files can be marked", .temporary = Temporary::UnmarkedPicture},
        // Where no file can be marked, the writer knows its own by their name and what they hold.
        {.name = "exFAT: an abandoned unfinished picture is removed", .temporary = Temporary::UnmarkedPicture, .on = On::Exfat},
        {.name = "exFAT: a file of one's own named like a temporary file is kept", .temporary = Temporary::UsersOwnFile, .on = On::Exfat},
        {.name = "a file named like a temporary file is replaced", .fileName = temporaryName},
    };
    // clang-format on
    const std::string earlier(100'000, '\x5a'); // longer than the picture
    const std::string picture = test::bmpFileBytes(test::probePicture(200, 100));
    const bool root = geteuid() == Root;
    Scratch scratchDisk;
    ASSERT_TRUE(scratchDisk.ready());
    std::map<On, std::unique_ptr<test::FuseFolder>> fuse;
    std::vector<std::string> skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool needsRoot =
            c.saver == Saver::Root || c.fileOwner == Who::Other || c.fileGroup == Who::Other ||
            c.folderOwner == Who::Other || c.at == At::Device || c.mark != Mark::None ||
            c.temporary == Temporary::AnotherUsers || c.options == withoutProc || c.on != On::Disk;
        if ((needsRoot && !root) || ((c.diskFull || c.noInodes) && !scratchDisk.onDisk())) {
            skipped.push_back(c.name);
            continue; // only root can give files away, make device nodes, mark folders and mount
        }
        const uid_t saver = !root ? geteuid() : c.saver == Saver::Root ? Root : Nobody;
        const uid_t other = saver == Root ? Nobody : Root;
        const gid_t saverGroup = !root ? getegid() : gid_t(saver);
        const auto owner = [&](Who who) { return who == Who::Saver ? saver : other; };
        const auto group = [&](Who who) { return who == Who::Saver ? saverGroup : gid_t(other); };

        fs::path on = scratchDisk.root();
        if (c.on != On::Disk) {
            const auto kind =
                c.on == On::Exfat ? test::FuseFolder::Kind::Exfat : test::FuseFolder::Kind::Sftp;
            if (!fuse[c.on]) {
                const fs::path base = scratchDisk.base() / ("fuse" + std::to_string(int(c.on)));
                fuse[c.on] = std::make_unique<test::FuseFolder>(kind, base);
            }
            ASSERT_EQ(fuse[c.on]->failure(), "");
            on = fuse[c.on]->root();
        }
        // exFAT keeps no owners or modes: each file shows those of the mount.
        const bool owners = c.on != On::Exfat;
        const fs::path scratch = on / "case";
        ASSERT_TRUE(fs::create_directory(scratch));
        if (owners) {
            ASSERT_EQ(::chmod(scratch.c_str(), 0755), 0);
        }
        const fs::path folder = scratch / "folder";
        ASSERT_TRUE(fs::create_directory(folder));
        fs::path path = folder / c.fileName;
        // A link leads to a file of the saver's in a folder of the saver's own.
        const fs::path target = scratch / "private/target.bmp";
        fs::path written = path;
        bool supported = true;
        switch (c.at) {
        case At::Nothing:
            break;
        case At::File:
            ASSERT_TRUE(writeFile(path, earlier));
            break;
        case At::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
            break;
        case At::Socket:
            ASSERT_TRUE(makeSocket(path));
            break;
        case At::Device: // like /dev/null
            ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            break;
        case At::DanglingLink: // a link of the saver's to a file yet to be made
            ASSERT_TRUE(fs::create_directory(scratch / "private"));
            setModeAndOwner(scratch / "private", 0700, saver, saverGroup);
            ASSERT_EQ(::symlink("../private/made.bmp", path.c_str()), 0);
            ASSERT_EQ(::lchown(path.c_str(), saver, saverGroup), 0);
            written = scratch / "private/made.bmp";
            break;
        case At::Link:
        case At::LinkedFolder:
            ASSERT_TRUE(fs::create_directory(scratch / "private"));
            setModeAndOwner(scratch / "private", 0700, saver, saverGroup);
            ASSERT_TRUE(writeFile(target, earlier));
            setModeAndOwner(target, c.fileMode, saver, saverGroup);
            if (c.at == At::Link) {
                ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
            } else { // the name is the file's, in a folder reached through the link
                ASSERT_EQ(::symlink(target.parent_path().c_str(), (folder / "dir").c_str()), 0);
                setModeAndOwner(folder / "dir", 0, owner(c.fileOwner), group(c.fileOwner));
                path = folder / "dir" / target.filename();
            }
            written = target;
            break;
        }
        if (c.at != At::Nothing && c.at != At::LinkedFolder && c.at != At::DanglingLink && owners)
            setModeAndOwner(path, c.fileMode, owner(c.fileOwner), group(c.fileGroup));
        if (c.at == At::File && owners) { // saved a while ago
            const timespec anHourAgo[2] = {{std::time(nullptr) - 3600, 0},
                                           {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0), 0);
        }
        if (c.fileAcl)
            supported = supported && setAcl(path, ACL_TYPE_ACCESS, c.fileAcl);
        if (c.attributes)
            supported = supported && ::setxattr(path.c_str(), "user.comment", "kept", 4, 0) == 0 &&
                        ::setxattr(path.c_str(), "user.origin", "tri-bar", 7, 0) == 0;
        if (c.capabilities)
            supported = supported && setCapabilities(path);
        if (c.secondName) {
            ASSERT_EQ(::link(path.c_str(), (folder / "other name.bmp").c_str()), 0);
        }
        if (c.temporary != Temporary::None) {
            const fs::path temporary = folder / temporaryName;
            ASSERT_TRUE(writeFile(temporary, c.temporary == Temporary::UnmarkedPicture
                                                 ? picture.substr(0, 10'000)
                                                 : "abandoned picture"));
            const uid_t temporaryOwner = c.temporary == Temporary::AnotherUsers ? other : saver;
            if (owners)
                setModeAndOwner(temporary, 0600, temporaryOwner, gid_t(temporaryOwner));
            if (c.temporary != Temporary::UsersOwnFile && c.temporary != Temporary::UnmarkedPicture)
                supported = supported && ::setxattr(temporary.c_str(), "user.cubiscope.unfinished",
                                                    "1", 1, 0) == 0;
            if (c.temporary != Temporary::Recent) {
                const timespec anHourAgo[2] = {{std::time(nullptr) - 3600, 0},
                                               {std::time(nullptr) - 3600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, temporary.c_str(), anHourAgo, 0), 0);
            }
        }
        if (owners)
            setModeAndOwner(folder, c.folderMode, owner(c.folderOwner), group(c.folderOwner));
        if (c.folderDefaultAcl)
            supported = supported && setAcl(folder, ACL_TYPE_DEFAULT, c.folderDefaultAcl);
        if (c.mark != Mark::None)
            supported = supported &&
                        setFlag(c.mark == Mark::AppendOnlyFile ? path : folder, FS_APPEND_FL, true);
        int lock = -1;
        if (c.temporary == Temporary::Locked) {
            lock = ::open((folder / temporaryName).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        }
        if (c.diskFull)
            supported = supported && scratchDisk.fill();
        if (c.noInodes)
            supported = supported && scratchDisk.useUpInodes();

        if (supported) {
            std::vector<std::string> arguments{CUBISCOPE_SAVE_PROBE, path.string(), "200", "100"};
            if (root && saver == Nobody)
                arguments.push_back("--as-nobody");
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            // What the save may change is what stands once nothing else changes any more.
            Tree before;
            const auto meanwhile = [&](const std::string &step) {
                if (step == "question") {
                    switch (c.meanwhile) {
                    case Meanwhile::LinkedElsewhere: // by another member of the folder's group
                        ASSERT_TRUE(writeFile(folder / "third.bmp", earlier));
                        ASSERT_EQ(::symlink("third.bmp", (folder / "swap").c_str()), 0);
                        ASSERT_EQ(::rename((folder / "swap").c_str(), path.c_str()), 0);
                        break;
                    case Meanwhile::Planted:
                        ASSERT_TRUE(writeFile(path, earlier));
                        setModeAndOwner(path, 0644, other, gid_t(other));
                        break;
                    case Meanwhile::Removed:
                        ASSERT_TRUE(fs::remove(path));
                        break;
                    case Meanwhile::LinkPlanted: // to where a file of the saver's would be harmed
                        ASSERT_EQ(::symlink("../planted.bmp", path.c_str()), 0);
                        ASSERT_EQ(::lchown(path.c_str(), other, gid_t(other)), 0);
                        break;
                    case Meanwhile::Remade: // which ext4 gives the same inode number at once
                        ASSERT_TRUE(fs::remove(path));
                        ASSERT_TRUE(writeFile(path, "another user's file"));
                        setModeAndOwner(path, 0666, other, gid_t(other));
                        break;
                    case Meanwhile::Locked: // as a save of the writer does before its rename
                        lock = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
                        break;
                    default:
                        break;
                    }
                } else if (c.meanwhile == Meanwhile::RenamedOver) {
                    ASSERT_TRUE(writeFile(folder / "third.bmp", earlier + "3"));
                    ASSERT_EQ(::rename((folder / "third.bmp").c_str(), path.c_str()), 0);
                } else if (c.meanwhile == Meanwhile::FolderRemade) {
                    fs::remove_all(folder);
                    ASSERT_TRUE(fs::create_directory(folder));
                    ASSERT_TRUE(writeFile(path, earlier));
                } else {
                    return; // the new file may have a name of its own by now
                }
                before = snapshot(scratch);
            };
            const ProcessRun save = run(arguments, meanwhile);

            EXPECT_EQ(save.output, c.expect);
            const bool expectWritten =
                c.expect.starts_with("Done") || c.expect.starts_with("NotConfirmed");
            EXPECT_EQ(save.status, expectWritten ? 0 : 1);
            Tree expected = before;
            if (expectWritten) {
                const std::string key = written.lexically_relative(scratch).string();
                Entry &file = expected[key];
                if (!before.contains(key)) {
                    file = {};
                    file.mode = S_IFREG | c.newMode;
                    file.owner = saver;
                    file.group = saverGroup;
                    file.acl = c.newAcl ? c.newAcl : "";
                }
                file.content = digest(picture);
                file.mode &= ~mode_t(S_ISUID | S_ISGID);
                file.capabilities.clear();
                if (c.groupCleared) {
                    // With an ACL, the group bits are its mask, which stays.
                    file.mode &= ~mode_t(c.fileAcl ? 0 : 070);
                    file.group = saverGroup;
                    if (c.newAcl)
                        file.acl = c.newAcl;
                }
                if (c.temporary == Temporary::Abandoned ||
                    (c.temporary == Temporary::UnmarkedPicture && c.on != On::Disk) ||
                    (c.temporary == Temporary::AnotherUsers && saver == Root))
                    expected.erase("folder/" + temporaryName);
            }
            if (c.leftEmpty)
                expected[written.lexically_relative(scratch).string()] = {
                    S_IFREG | 0644, saver, saverGroup, digest(""), "", "", ""};
            EXPECT_EQ(snapshot(scratch), expected);
        } else {
            skipped.push_back(std::string(c.name) + " (not supported here)");
        }

        if (lock >= 0)
            ::close(lock);
        if (c.diskFull)
            scratchDisk.empty();
        if (c.noInodes)
            scratchDisk.freeInodes();
        if (c.mark != Mark::None)
            setFlag(c.mark == Mark::AppendOnlyFile ? path : folder, FS_APPEND_FL, false);
        ::chmod(folder.c_str(), 0755); // lets the folder be removed
        fs::remove_all(scratch);
    }
    for (const std::string &name : skipped)
        std::printf("skipped: %s\n", name.c_str());
}

// A probe running beside the test, which speaks to it line by line (see run()).
class RunningProbe {
public:
    explicit RunningProbe(std::vector<std::string> arguments)
    {
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2];
        int in[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        if (pipe2(in, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }

    ~RunningProbe()
    {
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    RunningProbe(const RunningProbe &) = delete;
    RunningProbe &operator=(const RunningProbe &) = delete;

    // The next line it prints; what is left once it ends.
    std::string line()
    {
        char c = 0;
        std::string text;
        while (m_out >= 0 && read(m_out, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }

    bool goOn() { return write(m_in, "\n", 1) == 1; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};

// Two saves of one new name at once, on a file system that can neither rename without replacing
// nor make a second name (exFAT through FUSE): one of them takes the name, the other reports that
// something took it, and the picture under the name is the one whose save succeeded.
TEST(ReplacingFile, OfTwoSavesOfOneNewNameOnlyOneTakesIt)
{
    if (geteuid() != Root)
        GTEST_SKIP() << "mounting exFAT through FUSE needs root";
    Scratch scratch;
    ASSERT_TRUE(scratch.ready());
    test::FuseFolder exfat(test::FuseFolder::Kind::Exfat, scratch.base() / "fuse");
    ASSERT_EQ(exfat.failure(), "");
    const std::string widths[] = {"200", "201"};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const fs::path folder = exfat.root() / ("round" + std::to_string(round));
        ASSERT_TRUE(fs::create_directory(folder));
        const fs::path path = folder / "picture.bmp";
        RunningProbe first({CUBISCOPE_SAVE_PROBE, path.string(), widths[0], "100"});
        RunningProbe second({CUBISCOPE_SAVE_PROBE, path.string(), widths[1], "100"});
        ASSERT_EQ(first.line(), "question");
        ASSERT_EQ(second.line(), "question");
        ASSERT_TRUE(first.goOn() && second.goOn());
        ASSERT_EQ(first.line(), "commit");
        ASSERT_EQ(second.line(), "commit");
        ASSERT_TRUE(first.goOn() && second.goOn()); // both commit at once
        const std::string reports[] = {first.line(), second.line()};

        const std::string appeared = "CannotCreate Appeared EEXIST";
        ASSERT_TRUE((reports[0] == "Done None -" && reports[1] == appeared) ||
                    (reports[0] == appeared && reports[1] == "Done None -"))
            << reports[0] << " / " << reports[1];
        const int saved = reports[0] == "Done None -" ? 0 : 1;
        EXPECT_EQ(contents(path),
                  test::bmpFileBytes(test::probePicture(std::stoi(widths[saved]), 100)));
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"picture.bmp"});
    }
}

// The identity that the save dialog notes follows links to the file they lead to, and is none
// where nothing is found. While it lives, the file's inode stays taken: a file made under the
// name once it is removed is another.
TEST(ReplacingFile, IdentifiesTheFileThatANameLeadsTo)
{
    Scratch scratch;
    ASSERT_TRUE(scratch.ready());
    const fs::path file = scratch.root() / "picture.bmp";
    const fs::path link = scratch.root() / "link.bmp";
    ASSERT_TRUE(writeFile(file, "earlier"));
    ASSERT_EQ(::symlink("picture.bmp", link.c_str()), 0);
    struct stat info = {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    const FileIdentity identity = identifyFile(file.string());

    EXPECT_TRUE(identity.is(info));
    EXPECT_EQ(identifyFile(link.string()), identity);
    EXPECT_EQ(identifyFile((scratch.root() / "missing.bmp").string()), FileIdentity{});
    EXPECT_EQ(identifyFile(std::string("pic\0ture", 8)), FileIdentity{});

    ASSERT_TRUE(fs::remove(file));
    ASSERT_TRUE(writeFile(file, "another"));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_FALSE(identity.is(info));
    EXPECT_NE(identifyFile(file.string()), identity);
}
