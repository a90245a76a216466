#include "AttributeKeeping.h"

#include "FileAttributes.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace cubiscope::writer {
namespace {

using Outcome = SaveOutcome;
using Problem = SaveProblem;

} // namespace

// The owner is kept or the save refused. A group that the user is not in cannot be given; the
// file then keeps the group it was made with, and no group permissions (keepAccess).
Step keepOwner(int file, const struct stat &replaced, bool &groupCleared)
{
    groupCleared = false;
    struct stat made = {};
    if (::fstat(file, &made) != 0)
        return {Outcome::CannotCreate, Problem::SystemError, errno};
    if (made.st_uid != replaced.st_uid && ::fchown(file, replaced.st_uid, replaced.st_gid) != 0)
        return {Outcome::CannotCreate, Problem::AnotherUsersFile, errno};
    if (made.st_uid == replaced.st_uid && made.st_gid != replaced.st_gid &&
        ::fchown(file, uid_t(-1), replaced.st_gid) != 0) {
        if (errno != EPERM)
            return {Outcome::CannotCreate, Problem::SystemError, errno};
        groupCleared = true;
    }
    return {};
}

Step keepAccess(int file, int old, const struct stat &replaced, bool groupCleared)
{
    FileAttributes attributes;
    if (!attributes.read(old))
        return {Outcome::CannotCreate, Problem::AccessNotKept, errno};
    mode_t mode = replaced.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
    if (groupCleared) {
        attributes.dropOwningGroup();
        mode &= ~mode_t(S_IRWXG);
    }
    if (!attributes.applyTo(file))
        return {Outcome::CannotCreate, Problem::AccessNotKept, errno};
    struct stat made = {};
    if (::fstat(file, &made) != 0)
        return {Outcome::CannotCreate, Problem::SystemError, errno};
    if (attributes.hasExtendedAcl())
        mode = (mode & 07000) | (made.st_mode & 0777);
    if ((made.st_mode & 07777) == mode)
        return {};
    if (::fchmod(file, mode) != 0 || ::fstat(file, &made) != 0)
        return {Outcome::CannotCreate, Problem::AccessNotKept, errno};
    // The system may drop a bit silently.
    if ((made.st_mode & 07777) != mode)
        return {Outcome::CannotCreate, Problem::AccessNotKept, EPERM};
    return {};
}

} // namespace cubiscope::writer
