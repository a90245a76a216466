#pragma once

// Small helpers that the writer's rooms share.

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace cubiscope::writer {

// Closes `descriptor` where it is open, and marks it closed.
inline void closeDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// Whether two statuses are of one file.
inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a sync's `result` (with errno) means the data is on disk: a sync that the file system
// does not support, or does not need, is no failure.
inline bool synced(int result)
{
    return result == 0 || errno == EINVAL || errno == EROFS;
}

} // namespace cubiscope::writer
