#include "ReplacingFile.h"

#include "AttributeKeeping.h"
#include "Descriptors.h"
#include "FileSizeSignal.h"
#include "NameTaking.h"
#include "PathWalk.h"
#include "Temporaries.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace cubiscope {

using namespace writer;

namespace {

using Outcome = ReplacingFile::Outcome;
using Problem = ReplacingFile::Problem;

// Whether the file system of `folder` has no inodes left for the user.
bool inodesUsedUp(int folder)
{
    struct statvfs space = {};
    return ::fstatvfs(folder, &space) == 0 && space.f_files > 0 && space.f_favail == 0;
}

// Why no new file can be made in the folder.
Problem creationProblem(int error, int folder)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return Problem::FolderNotWritable;
    case ENAMETOOLONG:
        return Problem::NameTooLong;
    case ENOSPC:
        return inodesUsedUp(folder) ? Problem::NoInodes : Problem::NoSpace;
    case EDQUOT:
        return Problem::NoSpace;
    default:
        return Problem::SystemError;
    }
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    discard();
}

ReplacingFile::Outcome ReplacingFile::fail(Outcome outcome, Problem problem, int error)
{
    m_report.outcome = outcome;
    m_report.problem = problem;
    m_report.error = error;
    // A file made under the target's own name goes at once, or is emptied where it cannot.
    if (m_underTarget)
        discard();
    m_report.earlierKept =
        (outcome == Outcome::CannotCreate || outcome == Outcome::WriteFailed) && earlierKept();
    return outcome;
}

ReplacingFile::Outcome ReplacingFile::open(const std::string &path, const FileIdentity &chosen)
{
    discard();
    m_target.close();
    m_groupCleared = false;
    m_report = {};
    m_path = path;
    m_chosen = chosen;
    const Step found = m_target.find(path, chosen);
    m_report.replacing = m_target.replaced().has_value();
    return found.done() ? create() : fail(found.outcome, found.problem, found.error);
}

ReplacingFile::Outcome ReplacingFile::create()
{
    m_appendOnlyFolder = marksOf(m_target.folder(), "").appendOnly;
    // The old file could not be removed from the folder, and neither could a file of the
    // writer's: nothing is made.
    if (m_target.replaced() && m_appendOnlyFolder)
        return fail(Outcome::CannotCreate, Problem::AppendOnlyFolder, EPERM);
    if (!m_appendOnlyFolder)
        removeAbandonedTemporaries(m_target.folder());

    // A replacing file stays private until it has the replaced one's owner and access; a new
    // file gets what the folder's default ACL or the user's umask gives any new file.
    const mode_t mode = m_target.replaced() ? 0600 : 0666;
    bool named = !unnamedFilesCanBeNamed();
    if (!named) {
        m_file = ::openat(m_target.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        m_unnamed = m_file >= 0;
        named = m_file < 0 && unnamedFilesUnsupported(errno);
    }
    if (named && !m_target.replaced() && m_appendOnlyFolder) {
        m_file = ::openat(m_target.folder(), m_target.name().c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        m_underTarget = m_file >= 0;
        if (m_file < 0 && errno == EEXIST)
            return fail(Outcome::CannotCreate, Problem::Appeared, 0);
    } else if (named) {
        m_file = createTemporary(m_target.folder(), mode, m_temporaryName);
    }
    if (m_file < 0) {
        const int error = errno;
        return fail(Outcome::CannotCreate, creationProblem(error, m_target.folder()), error);
    }
    // Tells a later save that this file is the writer's, and in use, while it has a name of its
    // own.
    m_marked = !m_underTarget && markUnfinished(m_file);
    ::flock(m_file, LOCK_EX | LOCK_NB);
    m_second = ::fcntl(m_file, F_DUPFD_CLOEXEC, 0);
    if (m_second < 0) {
        fail(Outcome::CannotCreate, Problem::SystemError, errno);
        discard();
        return m_report.outcome;
    }
    if (m_target.replaced()) {
        if (const Step kept = keepOwner(m_file, *m_target.replaced(), m_groupCleared);
            !kept.done()) {
            fail(kept.outcome, kept.problem, kept.error);
            discard();
            return kept.outcome;
        }
    }
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::reserve(std::uint64_t size)
{
    if (m_file < 0)
        return m_report.outcome == Outcome::Done
                   ? fail(Outcome::CannotCreate, Problem::SystemError, EBADF)
                   : m_report.outcome;
    if (size <= m_reserved)
        return Outcome::Done;
    FileSizeSignalHeld held;
    int result = 0;
    do {
        result = ::fallocate(m_file, 0, 0, off_t(size));
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_reserved = size;
        return Outcome::Done;
    }
    // A file system that cannot reserve room shows its lack of room while it is written.
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
        return Outcome::Done;
    const int error = errno;
    if (error == EFBIG)
        held.discard();
    return fail(Outcome::WriteFailed, Problem::WriteError, error);
}

ReplacingFile::Outcome ReplacingFile::write(std::span<const std::uint8_t> bytes)
{
    if (m_file < 0)
        return m_report.outcome == Outcome::Done
                   ? fail(Outcome::CannotCreate, Problem::SystemError, EBADF)
                   : m_report.outcome;
    FileSizeSignalHeld held;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            if (error == EFBIG)
                held.discard();
            return fail(Outcome::WriteFailed, Problem::WriteError, error);
        }
        bytes = bytes.subspan(std::size_t(written));
        m_written += std::uint64_t(written);
    }
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::commit()
{
    if (m_file < 0 && m_report.outcome == Outcome::Done)
        fail(Outcome::CannotCreate, Problem::SystemError, EBADF); // never opened
    const Outcome outcome = m_file < 0 ? m_report.outcome : takePlace();
    if (outcome == Outcome::Done)
        m_report = {Outcome::Done, Problem::None, 0, m_report.replacing, false};
    discard();
    m_target.close();
    m_chosen = {};
    return outcome;
}

ReplacingFile::Outcome ReplacingFile::takePlace()
{
    // Attributes and mode are set after the last write: a write by anyone but root clears the
    // set-user and set-group bits and file capabilities.
    if (m_target.replaced()) {
        if (const Step kept =
                keepAccess(m_file, m_target.old(), *m_target.replaced(), m_groupCleared);
            !kept.done())
            return fail(kept.outcome, kept.problem, kept.error);
    }
    // Room reserved and not written is given back.
    if (m_reserved > m_written && ::ftruncate(m_file, off_t(m_written)) != 0)
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    // The bytes, owner and access are on disk before the file takes the name, so that a failure
    // that shows only then (a full disk on some file systems) still leaves the old file.
    if (!synced(::fsync(m_file)))
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    if (const Outcome placed = m_target.replaced() ? replace() : takeNewName();
        placed != Outcome::Done)
        return placed;
    // The name on disk too: until then, a power loss could bring the old file back, or lose the
    // new one. A folder that the user may not list was opened without reading and cannot be
    // synced (EBADF); its whole file system is, through the new file.
    if (!synced(::fsync(m_target.folder())) && (errno != EBADF || !synced(::syncfs(m_second))))
        return fail(Outcome::NotConfirmed, Problem::FolderNotSynced, errno);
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
    if (!unmark())
        return fail(Outcome::CannotCreate, Problem::NotPutInPlace, errno);
    if (m_unnamed) {
        if (!linkUnnamed(m_file, m_target.folder(), m_target.name()))
            return fail(Outcome::CannotCreate,
                        errno == EEXIST ? Problem::Appeared : Problem::NotPutInPlace, errno);
        // Some file systems report a failed write only when the file is closed; the name it
        // just took is then given up again.
        if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR) {
            const int error = errno;
            ::unlinkat(m_target.folder(), m_target.name().c_str(), 0);
            return fail(Outcome::WriteFailed, Problem::WriteError, error);
        }
        return Outcome::Done;
    }
    if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR)
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    if (!renameWithoutReplacing(m_target.folder(), m_temporaryName, m_target.name()))
        return fail(Outcome::CannotCreate,
                    errno == EEXIST ? Problem::Appeared : Problem::NotPutInPlace, errno);
    m_temporaryName.clear();
    return Outcome::Done;
}

// The new file gets a name of its own beside the old one and is renamed over it, once the name
// is found to lead to the old file still: the user agreed to replace that file and no other. The
// old file's lock makes the check and the rename one step for saves of this writer: of two over
// the same file, the later finds it locked, or the name leading to the earlier one's picture.
ReplacingFile::Outcome ReplacingFile::replace()
{
    if (m_unnamed) {
        for (int attempt = 0; m_temporaryName.empty(); ++attempt) {
            std::string name = temporaryName();
            if (linkUnnamed(m_file, m_target.folder(), name))
                m_temporaryName = std::move(name);
            else if (errno != EEXIST || attempt == TemporaryNameAttempts)
                return fail(Outcome::CannotCreate, Problem::NotPutInPlace, errno);
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(std::exchange(m_file, -1)) != 0 && errno != EINTR)
        return fail(Outcome::WriteFailed, Problem::WriteError, errno);
    // A file system without locks lets the save go on unlocked.
    if (::flock(m_target.old(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return fail(Outcome::CannotCreate, Problem::InUse, 0);
    if (!stillReplaced())
        return fail(Outcome::CannotCreate, Problem::Changed, 0);
    if (!unmark())
        return fail(Outcome::CannotCreate, Problem::NotPutInPlace, errno);
    if (::renameat(m_target.folder(), m_temporaryName.c_str(), m_target.folder(),
                   m_target.name().c_str()) != 0)
        return fail(Outcome::CannotCreate, Problem::NotPutInPlace, errno);
    m_temporaryName.clear();
    return Outcome::Done;
}

bool ReplacingFile::stillReplaced() const
{
    struct stat now = {};
    return ::fstatat(m_target.folder(), m_target.name().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           m_chosen.is(now);
}

// Whether the path leads to the file that the save was to replace, with the bytes it had: only
// then may a failed save say that the earlier file is unchanged.
bool ReplacingFile::earlierKept() const
{
    const std::optional<struct stat> &replaced = m_target.replaced();
    if (!replaced)
        return false;
    const int file = ::open(m_path.c_str(), O_PATH | O_CLOEXEC);
    struct stat now = {};
    const bool found = file >= 0 && ::fstat(file, &now) == 0;
    if (file >= 0)
        ::close(file);
    return found && m_chosen.is(now) && now.st_size == replaced->st_size &&
           now.st_mtim.tv_sec == replaced->st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == replaced->st_mtim.tv_nsec;
}

// Takes the writer's mark off the new file, right before it takes the name: a file of the writer's
// whose mark stayed would look unfinished.
bool ReplacingFile::unmark()
{
    if (!m_marked)
        return true;
    if (!unmarkFinished(m_second))
        return false;
    m_marked = false;
    return true;
}

void ReplacingFile::discard()
{
    if (!m_temporaryName.empty())
        ::unlinkat(m_target.folder(), m_temporaryName.c_str(), 0);
    m_temporaryName.clear();
    // A file made under the target's own name is removed where the folder allows it, as long as
    // the name still leads to it; where it does not (an append-only folder), it is left empty.
    if (m_underTarget && m_file >= 0) {
        struct stat made = {};
        struct stat named = {};
        if (::fstat(m_file, &made) == 0 &&
            ::fstatat(m_target.folder(), m_target.name().c_str(), &named, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            sameFile(made, named) && ::unlinkat(m_target.folder(), m_target.name().c_str(), 0) != 0)
            m_report.leftEmpty = ::ftruncate(m_file, 0) == 0;
    }
    m_underTarget = false;
    m_unnamed = false;
    m_marked = false;
    m_reserved = 0;
    m_written = 0;
    closeDescriptor(m_file);
    closeDescriptor(m_second);
}

} // namespace cubiscope
