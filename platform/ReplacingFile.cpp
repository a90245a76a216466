#include "ReplacingFile.h"

#include "FileAttributes.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace cubiscope {
namespace {

using Outcome = ReplacingFile::Outcome;
using Problem = ReplacingFile::Problem;

// As many links as the kernel follows for one name.
constexpr int MaxLinks = 40;
// Tries at a free name for the new file, each with a fresh random part.
constexpr int MaxNameAttempts = 100;
// How long a temporary file of the writer's must have lain unwritten before a later save takes
// it for abandoned, even when no one holds its lock: a save of an older version took no lock.
constexpr std::time_t StaleAge = 60;

constexpr char TemporaryPrefix[] = "Cubiscope-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TemporaryRandomLength = 6;

struct Place {
    std::string folder;
    std::string name;
};

// The folder and the last component of a path, as the kernel reads them.
Place split(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Opens a folder to work in by descriptor, relative to `base` unless `path` is absolute. It is
// opened for reading where the user may, so that it can be synced; a folder that the user may
// write in but not list still works.
int openFolder(int base, const std::string &path)
{
    const int folder = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 || errno != EACCES)
        return folder;
    return ::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void closeDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why a path to a folder, or a name in it, cannot be looked up.
Problem lookupProblem(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Problem::FolderMissing;
    case ENAMETOOLONG:
        return Problem::NameTooLong;
    case ELOOP:
        return Problem::LinkUnusable;
    case EACCES:
        return Problem::FolderNotOpened;
    default:
        return Problem::SystemError;
    }
}

// Why no new file can be made in the folder.
Problem creationProblem(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return Problem::FolderNotWritable;
    case ENAMETOOLONG:
        return Problem::NameTooLong;
    case ENOSPC:
    case EDQUOT:
        return Problem::WriteError;
    default:
        return Problem::SystemError;
    }
}

// The kernel's protection for links in sticky, world-writable folders such as /tmp: there, a
// link is followed only when it belongs to the user or to the folder's owner. Another user's
// link there may have been planted to lead a save elsewhere.
bool mayFollow(int folder, const struct stat &link)
{
    struct stat info = {};
    if (::fstat(folder, &info) != 0)
        return false;
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

std::optional<std::string> linkTarget(int folder, const std::string &name)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
}

// Marks that the file system keeps on a file or folder (chattr): the immutable and append-only
// ones; none where it keeps none.
struct Marks {
    bool immutable = false;
    bool appendOnly = false;
};

Marks marksOf(int folder, const char *name)
{
    struct statx info = {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH, 0, &info) != 0)
        return {};
    const auto has = [&](std::uint64_t mark) {
        return (info.stx_attributes_mask & mark) != 0 && (info.stx_attributes & mark) != 0;
    };
    return {has(STATX_ATTR_IMMUTABLE), has(STATX_ATTR_APPEND)};
}

// Where the file system cannot make unnamed files (older kernels, some file systems), the new
// file gets a name of its own from the start.
bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A sync that the file system does not support, or does not need, is no failure.
bool synced(int result)
{
    return result == 0 || errno == EINVAL || errno == EROFS;
}

// A short name, whatever the target's, that the "*.bmp" filter does not take for a picture.
std::string temporaryName()
{
    static std::random_device entropy; // the system's source: names are not guessable ahead
    std::uniform_int_distribution<std::size_t> letter(0, sizeof TemporaryLetters - 2);
    std::string name = TemporaryPrefix;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i)
        name += TemporaryLetters[letter(entropy)];
    return name + TemporarySuffix;
}

bool isTemporaryName(std::string_view name)
{
    const std::string_view prefix = TemporaryPrefix;
    const std::string_view suffix = TemporarySuffix;
    if (name.size() != prefix.size() + TemporaryRandomLength + suffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view random = name.substr(prefix.size(), TemporaryRandomLength);
    return random.find_first_not_of(TemporaryLetters) == std::string_view::npos;
}

// Removes what killed saves left in `folder`: the writer's own temporary files, recognised by
// their name, that belong to the user, have no other name (removing them loses nothing that
// another name still shows), were last written a while ago and are locked by no live save.
void removeAbandonedTemporaries(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return; // a folder that the user may not list keeps what it holds
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent *entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat info = {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1 ||
            info.st_mtime > now - StaleAge)
            continue;
        int file = ::openat(folder, entry->d_name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            file = ::openat(folder, entry->d_name,
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat opened = {};
        struct stat again = {};
        if (::fstat(file, &opened) == 0 && sameFile(opened, info) &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(again, info))
            ::unlinkat(folder, entry->d_name, 0);
        ::close(file);
    }
    ::closedir(entries);
}

} // namespace

FileIdentity identifyFile(const std::string &path)
{
    struct stat info = {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino};
}

ReplacingFile::~ReplacingFile()
{
    discard();
    closeDescriptor(m_old);
    closeDescriptor(m_folder);
}

ReplacingFile::Outcome ReplacingFile::fail(Outcome outcome, Problem problem, int error)
{
    m_report.outcome = outcome;
    m_report.problem = problem;
    m_report.error = error;
    return outcome;
}

ReplacingFile::Outcome ReplacingFile::open(const std::string &path, const FileIdentity &chosen)
{
    discard();
    closeDescriptor(m_old);
    closeDescriptor(m_folder);
    m_replaced.reset();
    m_report = {};
    if (path.find('\0') != std::string::npos)
        return fail(Outcome::CannotCreate, Problem::SystemError, EINVAL);
    if (path.empty() || path.back() == '/')
        return fail(Outcome::CannotCreate, Problem::NotARegularFile, EISDIR);
    const Outcome outcome = follow(path, chosen);
    return outcome == Outcome::Done ? create() : outcome;
}

// Walks from the path to the file it names, link by link, and checks that it is the one chosen.
ReplacingFile::Outcome ReplacingFile::follow(const std::string &path, const FileIdentity &chosen)
{
    Place place = split(path);
    m_folder = openFolder(AT_FDCWD, place.folder);
    m_name = place.name;
    for (int links = 0;; ++links) {
        if (m_folder < 0)
            return fail(Outcome::CannotCreate, lookupProblem(errno), errno);
        if (m_name.empty()) // a link that ends in a slash leads to a folder
            return fail(Outcome::CannotCreate, Problem::NotARegularFile, EISDIR);
        struct stat info = {};
        if (::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(Outcome::CannotCreate, lookupProblem(errno), errno);
            if (chosen.exists)
                return fail(Outcome::CannotCreate, Problem::Gone, 0);
            return Outcome::Done;
        }
        if (!S_ISLNK(info.st_mode))
            return checkReplaced(info, chosen);
        // The link stays as it is; the file it leads to is the one replaced or made.
        if (links == MaxLinks)
            return fail(Outcome::CannotCreate, Problem::LinkUnusable, ELOOP);
        if (!mayFollow(m_folder, info))
            return fail(Outcome::CannotCreate, Problem::LinkNotFollowed, 0);
        const std::optional<std::string> target = linkTarget(m_folder, m_name);
        if (!target)
            return fail(Outcome::CannotCreate, Problem::LinkUnusable, errno);
        place = split(*target);
        const int next = openFolder(m_folder, place.folder);
        closeDescriptor(m_folder);
        m_folder = next;
        m_name = place.name;
    }
}

// Only a regular file is replaced: writing a picture in place of a FIFO, a socket or a device
// node would destroy it. A file that grants no write permission at all is read-only for root too,
// who may write anything otherwise.
ReplacingFile::Outcome ReplacingFile::checkReplaced(const struct stat &info,
                                                    const FileIdentity &chosen)
{
    if (!chosen.exists)
        return fail(Outcome::CannotCreate, Problem::Appeared, 0);
    if (info.st_dev != chosen.device || info.st_ino != chosen.inode)
        return fail(Outcome::CannotCreate, Problem::Changed, 0);
    if (!S_ISREG(info.st_mode))
        return fail(Outcome::CannotCreate, Problem::NotARegularFile, 0);
    m_report.replacing = true;
    if ((info.st_mode & 0222) == 0)
        return fail(Outcome::CannotCreate, Problem::ReadOnlyFile, 0);
    const Marks marks = marksOf(m_folder, m_name.c_str());
    if (marks.immutable || marks.appendOnly)
        return fail(Outcome::CannotCreate, Problem::ProtectedFile, EPERM);
    if (::faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) != 0)
        return fail(Outcome::CannotCreate,
                    errno == EROFS ? Problem::FolderNotWritable : Problem::NotWritable, errno);
    // Opened for its attributes, whatever the user may read, and checked to be the same file.
    m_old = ::openat(m_folder, m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened = {};
    if (m_old < 0 || ::fstat(m_old, &opened) != 0)
        return fail(Outcome::CannotCreate, Problem::SystemError, errno);
    if (!sameFile(opened, info))
        return fail(Outcome::CannotCreate, Problem::Changed, 0);
    m_replaced = info;
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::create()
{
    m_appendOnlyFolder = marksOf(m_folder, "").appendOnly;
    // The old file could not be removed from the folder, and neither could a file of the
    // writer's: nothing is made.
    if (m_replaced && m_appendOnlyFolder)
        return fail(Outcome::CannotCreate, Problem::AppendOnlyFolder, EPERM);
    if (!m_appendOnlyFolder)
        removeAbandonedTemporaries(m_folder);

    // A replacing file stays private until it has the replaced one's owner and access; a new
    // file gets what the folder's default ACL or the user's umask gives any new file.
    const mode_t mode = m_replaced ? 0600 : 0666;
    m_file = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    m_unnamed = m_file >= 0;
    if (m_file < 0 && unnamedFilesUnsupported(errno)) {
        if (!m_replaced && m_appendOnlyFolder) {
            m_file = ::openat(m_folder, m_name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            m_underTarget = m_file >= 0;
            if (m_file < 0 && errno == EEXIST)
                return fail(Outcome::CannotCreate, Problem::Appeared, 0);
        } else {
            m_file = createNamed(mode);
        }
    }
    if (m_file < 0) {
        const int error = errno;
        const Problem problem = creationProblem(error);
        return fail(problem == Problem::WriteError ? Outcome::WriteFailed : Outcome::CannotCreate,
                    problem, error);
    }
    // Tells a later save that this file is in use, while it has a name of its own.
    ::flock(m_file, LOCK_EX | LOCK_NB);
    const Outcome outcome = keepOwner();
    if (outcome != Outcome::Done)
        discard();
    return outcome;
}

int ReplacingFile::createNamed(mode_t mode)
{
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string name = temporaryName();
        const int file = ::openat(m_folder, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file >= 0) {
            m_temporaryName = std::move(name);
            return file;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The owner is kept or the save refused: only root may give a file away, and a file of another
// user that became the user's would change hands. A group that the user is not in cannot be
// given; the file then keeps the group it was made with, and no group permissions (keepAccess).
ReplacingFile::Outcome ReplacingFile::keepOwner()
{
    if (!m_replaced)
        return Outcome::Done;
    struct stat made = {};
    if (::fstat(m_file, &made) != 0)
        return fail(Outcome::CannotCreate, Problem::SystemError, errno);
    if (made.st_uid != m_replaced->st_uid &&
        ::fchown(m_file, m_replaced->st_uid, m_replaced->st_gid) != 0)
        return fail(Outcome::CannotCreate, Problem::AnotherUsersFile, errno);
    if (made.st_uid == m_replaced->st_uid && made.st_gid != m_replaced->st_gid &&
        ::fchown(m_file, uid_t(-1), m_replaced->st_gid) != 0) {
        if (errno != EPERM)
            return fail(Outcome::CannotCreate, Problem::SystemError, errno);
        m_report.groupCleared = true;
    }
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::write(std::span<const std::uint8_t> bytes)
{
    if (m_file < 0)
        return m_report.outcome == Outcome::Done
                   ? fail(Outcome::CannotCreate, Problem::SystemError, EBADF)
                   : m_report.outcome;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(Outcome::WriteFailed, Problem::WriteError, written < 0 ? errno : EIO);
        bytes = bytes.subspan(std::size_t(written));
    }
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::commit()
{
    if (m_file < 0 && m_report.outcome == Outcome::Done)
        fail(Outcome::CannotCreate, Problem::SystemError, EBADF); // never opened
    const Outcome outcome = m_file < 0 ? m_report.outcome : takePlace();
    if (outcome == Outcome::Done)
        m_report = {Outcome::Done, Problem::None, 0, m_report.replacing, m_report.groupCleared};
    discard();
    closeDescriptor(m_old);
    closeDescriptor(m_folder);
    return outcome;
}

ReplacingFile::Outcome ReplacingFile::takePlace()
{
    // Attributes and mode are set after the last write: a write by anyone but root clears the
    // set-user and set-group bits and file capabilities.
    if (m_replaced) {
        if (const Outcome kept = keepAccess(); kept != Outcome::Done)
            return kept;
    }
    // The bytes, owner and access are on disk before the file takes the name, so that a failure
    // that shows only then (a full disk on some file systems) still leaves the old file.
    if (!synced(::fsync(m_file)))
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    const Outcome placed = m_replaced ? replace() : takeNewName();
    if (placed != Outcome::Done)
        return placed;
    // The name on disk too: until then, a power loss could bring the old file back, or lose the
    // new one. A folder that the user may not list was opened without reading and cannot be
    // synced (EBADF).
    const int folderSynced = ::fsync(m_folder);
    if (!synced(folderSynced) && errno != EBADF)
        return fail(Outcome::NotConfirmed, Problem::FolderNotSynced, errno);
    return Outcome::Done;
}

// Gives the new file the old one's ACL and extended attributes, then its whole mode; where the
// group could not be kept, without the owning group's permissions and without set-group-ID.
ReplacingFile::Outcome ReplacingFile::keepAccess()
{
    FileAttributes attributes;
    if (!attributes.read(m_old))
        return fail(Outcome::CannotCreate, Problem::AccessNotKept, errno);
    mode_t mode = m_replaced->st_mode & 07777;
    if (m_report.groupCleared) {
        attributes.dropOwningGroup();
        mode &= ~mode_t(S_ISGID | S_IRWXG);
    }
    if (!attributes.applyTo(m_file))
        return fail(Outcome::CannotCreate, Problem::AccessNotKept, errno);
    struct stat made = {};
    if (::fstat(m_file, &made) != 0)
        return fail(Outcome::CannotCreate, Problem::SystemError, errno);
    // With an ACL, its entries say what the permission bits are (the group bits are its mask).
    if (attributes.hasAcl())
        mode = (mode & 07000) | (made.st_mode & 0777);
    if ((made.st_mode & 07777) == mode)
        return Outcome::Done;
    if (::fchmod(m_file, mode) != 0 || ::fstat(m_file, &made) != 0)
        return fail(Outcome::CannotCreate, Problem::AccessNotKept, errno);
    // The system may drop a set-ID bit silently.
    if ((made.st_mode & 07777) != mode)
        return fail(Outcome::CannotCreate, Problem::AccessNotKept, EPERM);
    return Outcome::Done;
}

// A new file takes the name only where nothing has taken it since the user chose it: linking
// and renaming without replacing both fail when the name is taken.
ReplacingFile::Outcome ReplacingFile::takeNewName()
{
    if (m_underTarget) {
        m_underTarget = false;
        if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR)
            return fail(Outcome::WriteFailed, Problem::WriteError, errno);
        return Outcome::Done;
    }
    if (m_unnamed) {
        if (!giveName(m_name))
            return fail(Outcome::CannotCreate,
                        errno == EEXIST ? Problem::Appeared : Problem::NotPutInPlace, errno);
        // Some file systems report a failed write only when the file is closed; the name it
        // just took is then given up again.
        if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR) {
            const int error = errno;
            ::unlinkat(m_folder, m_name.c_str(), 0);
            return fail(Outcome::WriteFailed, Problem::WriteError, error);
        }
        return Outcome::Done;
    }
    if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR)
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    if (!renameWithoutReplacing())
        return fail(Outcome::CannotCreate,
                    errno == EEXIST ? Problem::Appeared : Problem::NotPutInPlace, errno);
    m_temporaryName.clear();
    return Outcome::Done;
}

// The new file gets a name of its own beside the old one and is renamed over it, once the name
// is found to lead to the old file still: the user agreed to replace that file and no other.
ReplacingFile::Outcome ReplacingFile::replace()
{
    if (m_unnamed) {
        for (int attempt = 0; m_temporaryName.empty(); ++attempt) {
            std::string name = temporaryName();
            if (giveName(name))
                m_temporaryName = std::move(name);
            else if (errno != EEXIST || attempt == MaxNameAttempts)
                return fail(Outcome::CannotCreate, Problem::NotPutInPlace, errno);
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR)
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    if (!stillReplaced())
        return fail(Outcome::CannotCreate, Problem::Changed, 0);
    if (::renameat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str()) != 0)
        return fail(Outcome::CannotCreate, Problem::NotPutInPlace, errno);
    m_temporaryName.clear();
    return Outcome::Done;
}

// Fails with EEXIST when the name is taken.
bool ReplacingFile::renameWithoutReplacing()
{
    const char *from = m_temporaryName.c_str();
    const char *to = m_name.c_str();
    if (::renameat2(m_folder, from, m_folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system that cannot rename without replacing: a second name, then the first one
    // removed; or, where it has no hard links either, a rename after a last look at the name.
    if (::linkat(m_folder, from, m_folder, to, 0) == 0) {
        ::unlinkat(m_folder, from, 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat taken = {};
    if (::fstatat(m_folder, to, &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(m_folder, from, m_folder, to) == 0;
}

bool ReplacingFile::stillReplaced() const
{
    struct stat now = {};
    return ::fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(now, *m_replaced);
}

// Links the unnamed new file under `name` in the folder; fails with EEXIST when the name is
// taken.
bool ReplacingFile::giveName(const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_file);
    int linked = ::linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) // without /proc; needs a privilege
        linked = ::linkat(m_file, "", m_folder, name.c_str(), AT_EMPTY_PATH);
    return linked == 0;
}

void ReplacingFile::discard()
{
    if (!m_temporaryName.empty())
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    m_temporaryName.clear();
    // A file made under the target's own name is removed where the folder allows it, as long as
    // the name still leads to it.
    if (m_underTarget && m_file >= 0) {
        struct stat made = {};
        struct stat named = {};
        if (::fstat(m_file, &made) == 0 &&
            ::fstatat(m_folder, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(made, named))
            ::unlinkat(m_folder, m_name.c_str(), 0);
    }
    m_underTarget = false;
    m_unnamed = false;
    closeDescriptor(m_file);
}

} // namespace cubiscope
