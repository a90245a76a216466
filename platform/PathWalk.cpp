/*
 * Resolves folder paths by descriptor, so that each part is looked up in the folder already
 * reached. Walk::open() cuts off one part at a time and hands it to step(), which calls open()
 * again for a link's target. The two recurse over one link count, which also bounds their depth.
 * Failures come back as -1 with the reason in errno, so errno is saved around each close on the
 * way out.
 */
#include "PathWalk.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace cubiscope::writer {
namespace {

// As many links as the kernel follows for one name.
constexpr int MaxLinks = 40;

} // namespace

Place split(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    // "/a.bmp" gives "/" and "a.bmp"; "x/y/" gives "x/y" and an empty name.
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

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
    // readlinkat() cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is rejected.
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
}

int Walk::open(int base, std::string_view path)
{
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Opening "." gives the loop a descriptor of its own to close, and `base` stays open for the
    // caller.
    const bool absolute = path.starts_with('/');
    int folder = ::openat(absolute ? AT_FDCWD : base, absolute ? "/" : ".",
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (folder >= 0 && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // "a//b/" yields "a", "" and "b"; the empty part stays in the same folder.
        if (part.empty() || part == ".")
            continue;
        const int next = step(folder, part);
        const int error = errno;
        ::close(folder);
        folder = next;
        errno = error;
    }
    return folder;
}

bool Walk::countLink()
{
    if (++m_links <= MaxLinks)
        return true;
    errno = ELOOP;
    return false;
}

// The folder that `part` of `folder` is or leads to.
int Walk::step(int folder, const std::string &part)
{
    // With O_PATH and O_NOFOLLOW a link is opened itself, so the link that is checked is the very
    // one read below, even if the name changes meanwhile.
    const int next = ::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
        return -1;
    struct stat info = {};
    const bool known = ::fstat(next, &info) == 0;
    if (known && S_ISDIR(info.st_mode))
        return next;
    int reached = -1;
    if (!known) {
        // errno says why
    } else if (!S_ISLNK(info.st_mode)) {
        errno = ENOTDIR;
    } else if (!mayFollow(folder, info)) {
        m_refused = true;
        errno = EACCES;
    } else if (countLink()) {
        const std::optional<std::string> target = linkTarget(next, "");
        // A relative target starts from the folder that holds the link.
        reached = target ? open(folder, *target) : -1;
    }
    const int error = errno;
    ::close(next);
    errno = error;
    return reached;
}

int readableFolder(int folder)
{
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return folder;
    ::close(folder);
    return readable;
}

int openToInspect(int folder, const char *name)
{
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int file = ::openat(folder, name, O_RDONLY | flags);
    if (file >= 0 || errno != EACCES)
        return file;
    return ::openat(folder, name, O_WRONLY | flags);
}

Marks marksOf(int folder, const char *name)
{
    struct statx info = {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH, 0, &info) != 0)
        return {};
    const auto has = [&](std::uint64_t mark) {
        // A bit outside the mask is one the file system does not report, so it counts as not set.
        return (info.stx_attributes_mask & mark) != 0 && (info.stx_attributes & mark) != 0;
    };
    return {has(STATX_ATTR_IMMUTABLE), has(STATX_ATTR_APPEND)};
}

} // namespace cubiscope::writer
