/*
 * Makes the file that a save writes to and later puts it under the wanted name. make() picks one
 * of three forms: an unnamed file, one with a temporary name, or one made directly under the
 * target name. takeNewName() then completes a new file and replace() puts it over an old one,
 * while discard() removes what is left and closes the descriptors. Both finishing methods close
 * m_file to learn of late write errors, and m_second keeps the same open file usable after that.
 */
#include "NewFile.h"

#include "Descriptors.h"
#include "NameTaking.h"
#include "Temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace cubiscope::writer {
namespace {

using Outcome = SaveOutcome;
using Problem = SaveProblem;

// Whether the file system of `folder` has no inodes left for the user.
bool inodesUsedUp(int folder)
{
    struct statvfs space = {};
    // Some file systems do not count inodes and report f_files as 0; f_favail says nothing there.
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
        // ENOSPC stands for a full disk as well as for used-up inodes.
        return inodesUsedUp(folder) ? Problem::NoInodes : Problem::NoSpace;
    case EDQUOT:
        return Problem::NoSpace;
    default:
        return Problem::SystemError;
    }
}

// Closes `file`; false, with errno set, where the close reports an error.
bool closed(int &file)
{
    // The descriptor is marked closed before the result is known, since Linux frees it even when
    // close() fails; a second close could hit another file.
    return ::close(std::exchange(file, -1)) == 0 || errno == EINTR;
}

} // namespace

Step NewFile::make(int folder, const std::string &name, bool replacing, bool appendOnlyFolder)
{
    m_folder = folder;
    m_name = name;
    // A replacement starts private until it is given the old file's access. A new file's 0666 is
    // narrowed by the umask or the folder's default ACL.
    const mode_t mode = replacing ? 0600 : 0666;
    bool named = !unnamedFilesCanBeNamed();
    if (!named) {
        m_file = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        m_unnamed = m_file >= 0;
        // Only an error that means "no unnamed files here" leads to a named one; others, such as a
        // full disk, are reported below.
        named = m_file < 0 && unnamedFilesUnsupported(errno);
    }
    if (named && !replacing && appendOnlyFolder) {
        // Names in an append-only folder cannot be renamed or removed, so a temporary name could
        // not be turned into the target. O_EXCL keeps an existing file from being opened.
        m_file = ::openat(m_folder, m_name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        m_underTarget = m_file >= 0;
        if (m_file < 0 && errno == EEXIST)
            return {Outcome::CannotCreate, Problem::Appeared, 0};
    } else if (named) {
        m_file = createTemporary(m_folder, mode, m_temporaryName);
    }
    if (m_file < 0) {
        const int error = errno;
        return {Outcome::CannotCreate, creationProblem(error, m_folder), error};
    }
    // Tells a later save that this file is the writer's, and in use, while it has a name of its
    // own.
    m_marked = !m_underTarget && markUnfinished(m_file);
    ::flock(m_file, LOCK_EX | LOCK_NB);
    // The duplicate shares the open file, so a lock taken through m_file lasts until both
    // descriptors are closed.
    m_second = ::fcntl(m_file, F_DUPFD_CLOEXEC, 0);
    if (m_second < 0)
        return {Outcome::CannotCreate, Problem::SystemError, errno};
    return {};
}

Step NewFile::takeNewName()
{
    // The file already bears its name, so only the close is left.
    if (m_underTarget) {
        m_underTarget = false;
        if (!closed(m_file))
            return {Outcome::WriteFailed, Problem::WriteError, errno};
        return {};
    }
    if (!unmark())
        return {Outcome::CannotCreate, Problem::NotPutInPlace, errno};
    if (m_unnamed) {
        // The link is made through m_file's entry in /proc, so it has to come before the close.
        if (!linkUnnamed(m_file, m_folder, m_name))
            return {Outcome::CannotCreate,
                    errno == EEXIST ? Problem::Appeared : Problem::NotPutInPlace, errno};
        // The name just taken is given up again where the close reports a failed write.
        if (!closed(m_file)) {
            // unlinkat() may overwrite errno.
            const int error = errno;
            ::unlinkat(m_folder, m_name.c_str(), 0);
            return {Outcome::WriteFailed, Problem::WriteError, error};
        }
        return {};
    }
    // Closed before the rename, so that a late write error is found while the target name is
    // untouched.
    if (!closed(m_file))
        return {Outcome::WriteFailed, Problem::WriteError, errno};
    if (!renameWithoutReplacing(m_folder, m_temporaryName, m_name))
        return {Outcome::CannotCreate, errno == EEXIST ? Problem::Appeared : Problem::NotPutInPlace,
                errno};
    m_temporaryName.clear();
    return {};
}

Step NewFile::replace(int old, const FileIdentity &chosen)
{
    if (m_unnamed) {
        // linkat() cannot replace a file, so the unnamed file first gets a temporary name that
        // renameat() can move. A taken name leads to another try: with a limit of 3, attempts 0 to
        // 3 make four.
        for (int attempt = 0; m_temporaryName.empty(); ++attempt) {
            std::string name = temporaryName();
            if (linkUnnamed(m_file, m_folder, name))
                m_temporaryName = std::move(name);
            else if (errno != EEXIST || attempt == TemporaryNameAttempts)
                return {Outcome::CannotCreate, Problem::NotPutInPlace, errno};
        }
    }
    if (!closed(m_file))
        return {Outcome::WriteFailed, Problem::WriteError, errno};
    // A file system without locks lets the save go on unlocked.
    if (::flock(old, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return {Outcome::CannotCreate, Problem::InUse, 0};
    // A name that now leads to another file, or to none, ends the save with Changed.
    if (!stillReplaced(chosen))
        return {Outcome::CannotCreate, Problem::Changed, 0};
    if (!unmark())
        return {Outcome::CannotCreate, Problem::NotPutInPlace, errno};
    if (::renameat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str()) != 0)
        return {Outcome::CannotCreate, Problem::NotPutInPlace, errno};
    // The temporary name is gone after the rename; clearing it keeps discard() from unlinking it.
    m_temporaryName.clear();
    return {};
}

bool NewFile::syncName() const
{
    // fsync() gives EBADF for a folder opened with O_PATH; the whole file system is then synced
    // through m_second, which must still be open.
    return synced(::fsync(m_folder)) || (errno == EBADF && synced(::syncfs(m_second)));
}

// True means that an empty file stays under the target name because it could not be removed.
bool NewFile::discard()
{
    if (!m_temporaryName.empty())
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    m_temporaryName.clear();
    bool leftEmpty = false;
    if (m_underTarget && m_file >= 0) {
        struct stat made = {};
        struct stat named = {};
        // The name is removed only if it still leads to the file made here. Where that fails, the
        // file's partial content is cut off instead.
        if (::fstat(m_file, &made) == 0 &&
            ::fstatat(m_folder, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(made, named) && ::unlinkat(m_folder, m_name.c_str(), 0) != 0)
            leftEmpty = ::ftruncate(m_file, 0) == 0;
    }
    m_underTarget = false;
    m_unnamed = false;
    m_marked = false;
    // Closed last, as the steps above still need m_file.
    closeDescriptor(m_file);
    closeDescriptor(m_second);
    return leftEmpty;
}

// Takes the writer's mark off, right before the file takes the name: a file of the writer's whose
// mark stayed would look unfinished.
bool NewFile::unmark()
{
    if (!m_marked)
        return true;
    // Goes through m_second because replace() has already closed m_file.
    if (!unmarkFinished(m_second))
        return false;
    m_marked = false;
    return true;
}

bool NewFile::stillReplaced(const FileIdentity &chosen) const
{
    struct stat now = {};
    // Links are not followed: a link put under the name has its own inode and does not match, even
    // if it leads to the chosen file.
    return ::fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && chosen.is(now);
}

} // namespace cubiscope::writer
