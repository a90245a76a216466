#include "NameTaking.h"

#include "Descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace cubiscope::writer {

bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool unnamedFilesCanBeNamed()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

bool linkUnnamed(int file, int folder, const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool renameWithoutReplacing(int folder, const std::string &temporary, const std::string &name)
{
    const char *from = temporary.c_str();
    const char *to = name.c_str();
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system that cannot rename without replacing: a second name, then the first one
    // removed; or, where it has no hard links either, the name taken in one step by an empty file
    // of the writer's, which the new file then replaces.
    if (::linkat(folder, from, folder, to, 0) == 0) {
        ::unlinkat(folder, from, 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    const int holder =
        ::openat(folder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (holder < 0)
        return false; // EEXIST when the name is taken
    struct stat held = {};
    const bool known = ::fstat(holder, &held) == 0;
    ::close(holder);
    // The name still leads to the empty file, which only this save knows of.
    const auto holds = [&] {
        struct stat now = {};
        return known && ::fstatat(folder, to, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               sameFile(now, held) && now.st_size == 0;
    };
    if (!holds()) {
        errno = EEXIST; // another program took the name from the writer
        return false;
    }
    if (::renameat(folder, from, folder, to) == 0)
        return true;
    const int error = errno;
    if (holds())
        ::unlinkat(folder, to, 0);
    errno = error;
    return false;
}

} // namespace cubiscope::writer
