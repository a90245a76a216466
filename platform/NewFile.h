#pragma once

// The new file of a save, from its making until it stands under the target's name: how it is made,
// how it is known as the writer's while it has a name of its own, and the strategy by which it
// takes the name, a free one or that of the file it replaces, in the way the file system allows.
// Whatever it does not put under the name, it removes again.

#include "FileIdentity.h"
#include "SaveReport.h"

#include <string>

namespace cubiscope::writer {

class NewFile final {
public:
    NewFile() = default;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile() { discard(); }

    // Makes the new file for the target `name` in `folder`, which stays open while the file
    // lives: an unnamed file (O_TMPFILE) where the file system makes one and /proc is there to
    // name it; otherwise, for a new name in a folder that only lets files be added
    // (`appendOnlyFolder`), a file under the name itself; otherwise a temporary beside it. A file
    // that is `replacing` another stays private (0600) until it takes the other's access; one for
    // a new name gets what the folder's default ACL or the umask gives any new file. A file with a
    // name of its own carries the writer's mark where the file system keeps one; each file holds
    // the writer's lock. CannotCreate when none can be made: Appeared where the name was taken
    // meanwhile, NoInodes told apart from NoSpace. Expects nothing made, or discard() since.
    Step make(int folder, const std::string &name, bool replacing, bool appendOnlyFolder);

    // The file to write; -1 once it is closed to take the name, and when none was made.
    int descriptor() const { return m_file; }

    // Whether the file stands under the target's name already (in an append-only folder).
    bool underTarget() const { return m_underTarget; }

    // Gives the file the free name, only where nothing has taken it since the user chose it:
    // linking an unnamed file, or renaming a temporary without replacing. The mark comes off
    // first; a file made under the name keeps it. Closes the file. CannotCreate with Appeared
    // where the name was taken, NotPutInPlace where it could not be given; WriteFailed where the
    // close reports an error (some file systems report a failed write only then): a name that an
    // unnamed file just took is given up again, a file made under the name stays.
    Step takeNewName();

    // Renames the file over the file under the name, `old`, once it holds `old`'s lock and the
    // name leads to `chosen` still: of two saves of this writer over one file, the later finds
    // the lock held, or the name leading to the earlier one's picture. An unnamed file first
    // gets a temporary name beside it. Closes the file (WriteFailed where that reports an
    // error). CannotCreate with InUse where the lock is held (a file system without locks lets
    // the save go on), Changed where the name leads to another file, NotPutInPlace where the
    // file could not get a name beside it, the mark could not come off or the rename failed.
    Step replace(int old, const FileIdentity &chosen);

    // Puts the name that the file took on disk: until then, a power loss could bring the old file
    // back, or lose the new one. Syncs the folder; a folder that the user may not list was opened
    // without reading and cannot be synced (EBADF), so its whole file system is, through the
    // file. False, with errno set, when that fails.
    bool syncName() const;

    // Removes the file unless it took the name: a temporary goes, and a file made under the
    // target's name goes as long as the name still leads to it; where the folder does not allow
    // that (append-only), it is left empty. Returns whether it was left so.
    bool discard();

private:
    bool unmark();
    bool stillReplaced(const FileIdentity &chosen) const;

    int m_folder = -1;           // where the target is; not owned
    std::string m_name;          // the target's name in that folder
    int m_file = -1;             // the new file, until it is closed to take the name
    int m_second = -1;           // the new file again, to reach it once it is closed or named
    bool m_unnamed = false;      // made without a name (O_TMPFILE)
    bool m_underTarget = false;  // made under the target's name itself
    bool m_marked = false;       // carries the writer's mark
    std::string m_temporaryName; // its own name, while it has one
};

} // namespace cubiscope::writer
