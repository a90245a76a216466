#include "ReplacingFile.h"

#include "AttributeKeeping.h"
#include "Descriptors.h"
#include "FileSizeSignal.h"
#include "PathWalk.h"
#include "Temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cubiscope {

using namespace writer;

ReplacingFile::~ReplacingFile()
{
    discard();
}

ReplacingFile::Outcome ReplacingFile::fail(const Step &step)
{
    m_report.outcome = step.outcome;
    m_report.problem = step.problem;
    m_report.error = step.error;
    // A file made under the target's own name goes at once, or is emptied where it cannot.
    if (m_new.underTarget())
        discard();
    m_report.earlierKept =
        (step.outcome == Outcome::CannotCreate || step.outcome == Outcome::WriteFailed) &&
        earlierKept();
    return step.outcome;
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
    return found.done() ? create() : fail(found);
}

ReplacingFile::Outcome ReplacingFile::create()
{
    const int folder = m_target.folder();
    const bool appendOnlyFolder = marksOf(folder, "").appendOnly;
    // The old file could not be removed from the folder, and neither could a file of the
    // writer's: nothing is made.
    if (m_target.replaced() && appendOnlyFolder)
        return fail({Outcome::CannotCreate, Problem::AppendOnlyFolder, EPERM});
    if (!appendOnlyFolder)
        removeAbandonedTemporaries(folder);
    Step step =
        m_new.make(folder, m_target.name(), m_target.replaced().has_value(), appendOnlyFolder);
    if (step.done() && m_target.replaced())
        step = keepOwner(m_new.descriptor(), *m_target.replaced(), m_groupCleared);
    if (step.done())
        return Outcome::Done;
    fail(step);
    discard();
    return m_report.outcome;
}

ReplacingFile::Outcome ReplacingFile::reserve(std::uint64_t size)
{
    if (m_new.descriptor() < 0)
        return m_report.outcome == Outcome::Done
                   ? fail({Outcome::CannotCreate, Problem::SystemError, EBADF})
                   : m_report.outcome;
    if (size <= m_reserved)
        return Outcome::Done;
    FileSizeSignalHeld held;
    int result = 0;
    do {
        result = ::fallocate(m_new.descriptor(), 0, 0, off_t(size));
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
    return fail({Outcome::WriteFailed, Problem::WriteError, error});
}

ReplacingFile::Outcome ReplacingFile::write(std::span<const std::uint8_t> bytes)
{
    if (m_new.descriptor() < 0)
        return m_report.outcome == Outcome::Done
                   ? fail({Outcome::CannotCreate, Problem::SystemError, EBADF})
                   : m_report.outcome;
    FileSizeSignalHeld held;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_new.descriptor(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            if (error == EFBIG)
                held.discard();
            return fail({Outcome::WriteFailed, Problem::WriteError, error});
        }
        bytes = bytes.subspan(std::size_t(written));
        m_written += std::uint64_t(written);
    }
    return Outcome::Done;
}

ReplacingFile::Outcome ReplacingFile::commit()
{
    const bool made = m_new.descriptor() >= 0;
    if (!made && m_report.outcome == Outcome::Done)
        fail({Outcome::CannotCreate, Problem::SystemError, EBADF}); // never opened
    const Outcome outcome = made ? takePlace() : m_report.outcome;
    if (outcome == Outcome::Done)
        m_report = {Outcome::Done, Problem::None, 0, m_report.replacing, false};
    discard();
    m_target.close();
    m_chosen = {};
    return outcome;
}

ReplacingFile::Outcome ReplacingFile::takePlace()
{
    const int file = m_new.descriptor();
    const std::optional<struct stat> &replaced = m_target.replaced();
    // Attributes and mode are set after the last write: a write by anyone but root clears the
    // set-user and set-group bits and file capabilities.
    if (replaced) {
        if (const Step kept = keepAccess(file, m_target.old(), *replaced, m_groupCleared);
            !kept.done())
            return fail(kept);
    }
    // Room reserved and not written is given back.
    if (m_reserved > m_written && ::ftruncate(file, off_t(m_written)) != 0)
        return fail({Outcome::WriteFailed, Problem::WriteError, errno});
    // The bytes, owner and access are on disk before the file takes the name, so that a failure
    // that shows only then (a full disk on some file systems) still leaves the old file.
    if (!synced(::fsync(file)))
        return fail({Outcome::WriteFailed, Problem::WriteError, errno});
    const Step placed = replaced ? m_new.replace(m_target.old(), m_chosen) : m_new.takeNewName();
    if (!placed.done())
        return fail(placed);
    if (!m_new.syncName())
        return fail({Outcome::NotConfirmed, Problem::FolderNotSynced, errno});
    return Outcome::Done;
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

void ReplacingFile::discard()
{
    if (m_new.discard())
        m_report.leftEmpty = true;
    m_reserved = 0;
    m_written = 0;
}

} // namespace cubiscope
