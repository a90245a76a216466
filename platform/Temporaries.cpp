#include "Temporaries.h"

#include "Descriptors.h"
#include "PathWalk.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace cubiscope::writer {
namespace {

// How long a file of the writer's must have lain unwritten before a later save takes it for
// abandoned, even when no one holds its lock: the file is locked only once it is made, and a
// lock held on another machine may not show on a network folder.
constexpr std::time_t StaleAge = 60;

// The writer's own files have a name no user would pick, and its mark.
constexpr char TemporaryPrefix[] = "Cubiscope-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TemporaryRandomLength = 16;
constexpr char Mark[] = "user.cubiscope.unfinished";

// Whether the file carries the writer's mark; or, on a file system that keeps no user attributes,
// holds what the writer writes: nothing yet, or the beginning of a picture, as the BMP header
// that comes first tells it (its signature, a file size no smaller than the file's, reserved
// fields 0 and the pixels right after the 54 bytes of headers).
bool isWritersOwn(int file, const struct stat &info)
{
    if (::fgetxattr(file, Mark, nullptr, 0) >= 0)
        return true;
    if (errno != ENOTSUP)
        return false;
    if (info.st_size == 0)
        return true;
    std::uint8_t header[14] = {};
    if (::pread(file, header, sizeof header, 0) != ssize_t(sizeof header))
        return false;
    const auto word = [&header](std::size_t at) {
        return std::uint32_t(header[at]) | std::uint32_t(header[at + 1]) << 8 |
               std::uint32_t(header[at + 2]) << 16 | std::uint32_t(header[at + 3]) << 24;
    };
    return header[0] == 'B' && header[1] == 'M' && word(2) >= std::uint64_t(info.st_size) &&
           word(6) == 0 && word(10) == 54;
}

} // namespace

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
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat info = {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || (info.st_uid != user && user != 0) || info.st_nlink != 1 ||
            info.st_mtime > now - StaleAge)
            continue;
        const int file = openToInspect(folder, entry->d_name);
        if (file < 0)
            continue;
        struct stat opened = {};
        struct stat again = {};
        if (::fstat(file, &opened) == 0 && sameFile(opened, info) && isWritersOwn(file, opened) &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(again, info))
            ::unlinkat(folder, entry->d_name, 0);
        ::close(file);
    }
    ::closedir(entries);
}

int createTemporary(int folder, mode_t mode, std::string &name)
{
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        std::string tried = temporaryName();
        const int file = ::openat(folder, tried.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file >= 0) {
            name = std::move(tried);
            return file;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool markUnfinished(int file)
{
    return ::fsetxattr(file, Mark, "1", 1, 0) == 0;
}

bool unmarkFinished(int file)
{
    return ::fremovexattr(file, Mark) == 0 || errno == ENODATA;
}

} // namespace cubiscope::writer
