#include "Target.h"

#include "Descriptors.h"
#include "PathWalk.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cubiscope::writer {
namespace {

using Outcome = SaveOutcome;
using Problem = SaveProblem;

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

} // namespace

void Target::close()
{
    closeDescriptor(m_old);
    closeDescriptor(m_folder);
}

// Walks from the path to the file it names, link by link, and checks that it is the one chosen.
Step Target::find(const std::string &path, const FileIdentity &chosen)
{
    close();
    m_name.clear();
    m_replaced.reset();
    if (path.find('\0') != std::string::npos)
        return {Outcome::CannotCreate, Problem::SystemError, EINVAL};
    if (path.empty() || path.back() == '/')
        return {Outcome::CannotCreate, Problem::NotARegularFile, EISDIR};
    Walk walk;
    Place place = split(path);
    int base = AT_FDCWD;
    for (;;) {
        const int folder = walk.open(base, place.folder);
        if (folder < 0)
            return walk.refused() ? Step{Outcome::CannotCreate, Problem::LinkNotFollowed, 0}
                                  : Step{Outcome::CannotCreate, lookupProblem(errno), errno};
        closeDescriptor(m_folder);
        m_folder = readableFolder(folder);
        m_name = place.name;
        if (m_name.empty()) // a link that ends in a slash leads to a folder
            return {Outcome::CannotCreate, Problem::NotARegularFile, EISDIR};
        struct stat info = {};
        if (::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return {Outcome::CannotCreate, lookupProblem(errno), errno};
            if (chosen.exists())
                return {Outcome::CannotCreate, Problem::Gone, 0};
            return {};
        }
        if (!S_ISLNK(info.st_mode))
            return check(info, chosen);
        // A new file is made where the link that stood under the name at the question leads, and
        // never through a link put there since.
        if (base == AT_FDCWD && !chosen.exists() && !chosen.isLink(info))
            return {Outcome::CannotCreate, Problem::Appeared, 0};
        // The link stays as it is; the file it leads to is the one replaced or made.
        if (!walk.countLink())
            return {Outcome::CannotCreate, Problem::LinkUnusable, ELOOP};
        if (!mayFollow(m_folder, info))
            return {Outcome::CannotCreate, Problem::LinkNotFollowed, 0};
        const std::optional<std::string> target = linkTarget(m_folder, m_name);
        if (!target)
            return {Outcome::CannotCreate, Problem::LinkUnusable, errno};
        place = split(*target);
        base = m_folder;
    }
}

// Only a regular file is replaced: writing a picture in place of a FIFO, a socket or a device
// node would destroy it. A file that grants no write permission at all is read-only for root too,
// who may write anything otherwise.
Step Target::check(const struct stat &info, const FileIdentity &chosen)
{
    if (!chosen.exists())
        return {Outcome::CannotCreate, Problem::Appeared, 0};
    if (!chosen.is(info))
        return {Outcome::CannotCreate, Problem::Changed, 0};
    if (!S_ISREG(info.st_mode))
        return {Outcome::CannotCreate, Problem::NotARegularFile, 0};
    m_replaced = info;
    if ((info.st_mode & 0222) == 0)
        return {Outcome::CannotCreate, Problem::ReadOnlyFile, 0};
    const Marks marks = marksOf(m_folder, m_name.c_str());
    if (marks.immutable || marks.appendOnly)
        return {Outcome::CannotCreate, Problem::ProtectedFile, EPERM};
    if (::faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) != 0)
        return {Outcome::CannotCreate,
                errno == EROFS ? Problem::FolderNotWritable : Problem::NotWritable, errno};
    m_old = openToInspect(m_folder, m_name.c_str());
    struct stat opened = {};
    if (m_old < 0 || ::fstat(m_old, &opened) != 0)
        return {Outcome::CannotCreate, Problem::SystemError, errno};
    if (!chosen.is(opened))
        return {Outcome::CannotCreate, Problem::Changed, 0};
    return {};
}

} // namespace cubiscope::writer
