#include "ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

namespace cubiscope {
namespace {

// As many links as the kernel follows for one name.
constexpr int MaxLinks = 40;
// Tries at a free name for the new file, each with a fresh random part.
constexpr int MaxNameAttempts = 100;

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

// The kernel's protection for links in sticky, world-writable folders such as /tmp: there, a
// link is followed only when it belongs to the user or to the folder's owner. Another user's
// link there may have been planted to lead a save elsewhere.
bool mayFollow(int folder, const struct stat &link)
{
    struct stat info {};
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

// Only a regular file is replaced: writing a picture in place of a FIFO, a socket or a device
// node would destroy it. A file that grants no write permission at all is read-only for root too,
// who may write anything otherwise.
bool mayReplace(int folder, const std::string &name, const struct stat &info)
{
    return S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 &&
           ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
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
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device entropy; // the system's source: names are not guessable ahead
    std::uniform_int_distribution<std::size_t> letter(0, sizeof Letters - 2);
    std::string name = "Cubiscope-XXXXXX.tmp";
    for (std::size_t i = name.find('X'); i < name.size() && name[i] == 'X'; ++i)
        name[i] = Letters[letter(entropy)];
    return name;
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    discard();
    closeDescriptor(m_folder);
}

ReplacingFile::Outcome ReplacingFile::open(const std::string &path)
{
    discard();
    closeDescriptor(m_folder);
    m_replaced.reset();
    if (path.find('\0') != std::string::npos)
        return Outcome::CannotCreate;

    Place place = split(path);
    m_folder = openFolder(AT_FDCWD, place.folder);
    m_name = place.name;
    for (int links = 0; m_folder >= 0 && !m_name.empty(); ++links) {
        struct stat info {};
        if (::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? create() : Outcome::CannotCreate;
        if (!S_ISLNK(info.st_mode)) {
            if (!mayReplace(m_folder, m_name, info))
                return Outcome::CannotCreate;
            m_replaced = info;
            return create();
        }
        // The link stays as it is; the file it leads to is the one replaced or made.
        if (links == MaxLinks || !mayFollow(m_folder, info))
            return Outcome::CannotCreate;
        const std::optional<std::string> target = linkTarget(m_folder, m_name);
        if (!target)
            return Outcome::CannotCreate;
        place = split(*target);
        const int next = openFolder(m_folder, place.folder);
        closeDescriptor(m_folder);
        m_folder = next;
        m_name = place.name;
    }
    return Outcome::CannotCreate;
}

ReplacingFile::Outcome ReplacingFile::create()
{
    // A replacing file stays private until it has the replaced one's owner and mode; a new file
    // gets the mode that the user's umask leaves.
    const mode_t mode = m_replaced ? 0600 : 0666;
    m_file = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (m_file < 0 && unnamedFilesUnsupported(errno))
        m_file = createNamed(mode);
    if (m_file < 0 || !keepOwner()) {
        discard();
        return Outcome::CannotCreate;
    }
    return Outcome::Done;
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

bool ReplacingFile::keepOwner()
{
    if (!m_replaced)
        return true;
    struct stat made {};
    if (::fstat(m_file, &made) != 0)
        return false;
    const uid_t owner = made.st_uid == m_replaced->st_uid ? uid_t(-1) : m_replaced->st_uid;
    const gid_t group = made.st_gid == m_replaced->st_gid ? gid_t(-1) : m_replaced->st_gid;
    return (owner == uid_t(-1) && group == gid_t(-1)) || ::fchown(m_file, owner, group) == 0;
}

ReplacingFile::Outcome ReplacingFile::write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Outcome::WriteFailed;
        bytes = bytes.subspan(std::size_t(written));
    }
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::commit()
{
    const Outcome outcome = takePlace();
    discard();
    closeDescriptor(m_folder);
    return outcome;
}

ReplacingFile::Outcome ReplacingFile::takePlace()
{
    if (m_file < 0)
        return Outcome::CannotCreate;
    // The mode is set last: a write by anyone but root clears the set-user and set-group bits.
    if (m_replaced && !keepMode())
        return Outcome::CannotCreate;
    // The bytes, owner and mode are on disk before the file takes the old one's place, so that a
    // failure that shows only then (a full disk on some file systems) still leaves the old file.
    if (!synced(::fsync(m_file)))
        return Outcome::WriteFailed;
    if (m_temporaryName.empty() && !giveName())
        return Outcome::CannotCreate;
    // Some file systems report a failed write only when the file is closed.
    if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR)
        return Outcome::WriteFailed;
    if (::renameat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str()) != 0)
        return Outcome::CannotCreate;
    m_temporaryName.clear();
    // The rename on disk too: until then, a power loss could bring the old file back. A folder
    // that the user may not list was opened without reading and cannot be synced (EBADF).
    const int folderSynced = ::fsync(m_folder);
    return synced(folderSynced) || errno == EBADF ? Outcome::Done : Outcome::WriteFailed;
}

bool ReplacingFile::keepMode()
{
    struct stat made {};
    const mode_t mode = m_replaced->st_mode & 07777;
    return ::fstat(m_file, &made) == 0 &&
           ((made.st_mode & 07777) == mode || ::fchmod(m_file, mode) == 0);
}

// An unnamed file gets a short name of its own before it is renamed over the target: the kernel
// offers no way to put it in the place of an existing file directly.
bool ReplacingFile::giveName()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_file);
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string name = temporaryName();
        int linked = ::linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) // without /proc; needs a privilege
            linked = ::linkat(m_file, "", m_folder, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_temporaryName = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void ReplacingFile::discard()
{
    if (!m_temporaryName.empty())
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    m_temporaryName.clear();
    closeDescriptor(m_file);
}

} // namespace cubiscope
