#pragma once

#include "FileIdentity.h"
#include "NewFile.h"
#include "SaveReport.h"
#include "Target.h"

#include <cstdint>
#include <span>
#include <string>

namespace cubiscope {

// A new file that takes the place of a named one only once it is whole and on disk, so that a
// failure at any point leaves the file that was there before as it was.
//
// The path is followed one part at a time, and a link on the way or under the name is followed only
// where the kernel's protection for links in sticky, world-writable folders (fs.protected_symlinks)
// would follow it, whatever that setting is on this system: there, only links of the user or of the
// folder's owner are followed. A link under the name stays a link.
//
// A new name is taken only where it is free still, or is the link that stood there when the user
// chose it: a link planted meanwhile is not followed. A new name gets an unnamed file (O_TMPFILE)
// that is linked under it at the end, which fails if anything took the name meanwhile; where the
// file system has no unnamed files, or /proc is not there to link one, a file with a name of its
// own is renamed to it without replacing anything (where the file system can neither rename so nor
// give a file a second name, as exFAT, the name is first taken in one step by an empty file of the
// writer's, which the new file then replaces). A file that is replaced gets its successor
// beside it, which takes its owner, group, mode, POSIX ACL and extended attributes, but never a
// set-user-ID or set-group-ID bit nor file capabilities, and is then renamed over it. Right before
// the rename the old file is locked and the name is checked to lead to the file the user chose
// still, so that of two saves over one file only one replaces it. The folder is synced at the end;
// a folder that the user may not read (and so not sync) has its file system synced instead.
// Whatever fails, the new file is removed again.
//
// Only a regular file is replaced, and only one that the user may write and that grants some write
// permission: a FIFO, a socket, a device node or a folder under the name is refused, and so is a
// read-only file, for root too, and one marked immutable or append-only. A file that would change
// owner is refused rather than handed to the user. One whose group the user cannot give (a group
// the user is not in) keeps its owner and takes the user's group instead, with every permission of
// its owning group taken away, so that no one gains access. In a folder that only lets files be
// added (append-only), a new file is made under its name directly, and a file is never replaced:
// the old one could not be removed. Room for the picture is reserved there before it is written,
// and what cannot be removed after a failure is left empty (the report says so).
//
// While the new file has a name of its own, the writer holds a lock on it, and the file carries the
// writer's mark (an extended attribute) where the file system keeps one; the mark comes off right
// before the file takes the name, and a mark that cannot be taken off fails the save. Each save
// removes what a killed save left behind in the folder: files with the writer's name pattern and
// mark, no other name and no lock, last written a minute or more ago, that belong to the user, or
// to anyone when the user is root. A file without the mark is never removed, except on a file
// system that keeps no user attributes, where the writer knows its own by their name and by what
// they hold: nothing, or the beginning of a BMP file.
//
// Writing past the process's file size limit fails with EFBIG; the signal that the system sends
// then (SIGXFSZ) does not end the process.
//
// It ties the writer's rooms together: Target finds where the save goes, by the rules of the path
// walk (PathWalk); NewFile makes the new file and puts it under the name (Temporaries,
// NameTaking); AttributeKeeping gives it what it keeps of the file it replaces (FileAttributes).
class ReplacingFile final {
public:
    using Outcome = SaveOutcome;
    using Problem = SaveProblem;
    using Report = SaveReport;

    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    ~ReplacingFile(); // removes the new file unless it was committed

    // Makes the new file for the target `path`, a name as the file system takes it, when the name
    // still stands for `chosen`, the file (or the absence of one) that the user agreed to replace
    // (or to create). CannotCreate when the target may not be made or replaced.
    Outcome open(const std::string &path, const FileIdentity &chosen);

    // Reserves room for `size` bytes in the new file, where the file system can, so that a lack
    // of room shows before anything is written. WriteFailed when there is none.
    Outcome reserve(std::uint64_t size);

    // Appends `bytes` to the new file. WriteFailed when they could not all be written.
    Outcome write(std::span<const std::uint8_t> bytes);

    // Puts the new file on disk and under the name.
    Outcome commit();

    // How the last step went, and why.
    const Report &report() const { return m_report; }

private:
    Outcome fail(const writer::Step &step);
    Outcome create();
    Outcome takePlace();
    bool earlierKept() const;
    void discard();

    Report m_report;
    std::string m_path;           // as the caller gave it
    FileIdentity m_chosen;        // held until the save is over
    writer::Target m_target;      // where the new file goes, and the file it replaces
    writer::NewFile m_new;        // the new file, until it is committed
    bool m_groupCleared = false;  // the new file keeps the user's group, without its permissions
    std::uint64_t m_reserved = 0; // bytes reserved for the new file
    std::uint64_t m_written = 0;  // bytes written to it
};

} // namespace cubiscope
