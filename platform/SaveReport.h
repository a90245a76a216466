#pragma once

// What a save reports: how it went and why, in the words that the writer's rooms and its callers
// share. ReplacingFile offers these as ReplacingFile::Outcome, ::Problem and ::Report.

namespace cubiscope {

enum class SaveOutcome {
    Done,         // the new file is under the name and on disk
    NotConfirmed, // the new file is under the name, but the folder's sync failed
    CannotCreate, // nothing was put under the name
    WriteFailed,  // the bytes could not be written or put on disk; the name is as it was
};

// Why a save did not simply succeed.
enum class SaveProblem {
    None,
    FolderMissing,     // the folder does not exist, or a part of its path is no folder
    FolderNotOpened,   // the folder cannot be opened or searched
    NameTooLong,       // the name, or a part of the path, is longer than the system allows
    LinkNotFollowed,   // another user's link in a sticky, world-writable folder
    LinkUnusable,      // a link that cannot be read, or too many links in a row
    Changed,           // the name leads to another file than the one the user chose
    Appeared,          // a file appeared under a name the user chose as a new one
    Gone,              // the file the user chose to replace is no longer there
    NotARegularFile,   // a folder, FIFO, socket or device node
    ReadOnlyFile,      // the file grants no write permission to anyone
    NotWritable,       // the user may not write the file
    ProtectedFile,     // marked immutable or append-only
    AnotherUsersFile,  // replacing it would change its owner
    AppendOnlyFolder,  // the folder lets files be added but not replaced
    FolderNotWritable, // no new file can be made in the folder
    NoSpace,           // no room for a new file: the disk or the quota is used up
    NoInodes,          // no new file can be made: the disk's inodes are used up
    InUse,             // another save is replacing the file, or a program holds a lock on it
    AccessNotKept,     // the old file's ACL or extended attributes could not be read or kept
    WriteError,        // writing or syncing the new file failed (see the error number)
    NotPutInPlace,     // the new file could not take the name
    FolderNotSynced,   // the folder's sync failed once the new file was in place
    SystemError,       // anything else (see the error number)
};

struct SaveReport {
    SaveOutcome outcome = SaveOutcome::Done;
    SaveProblem problem = SaveProblem::None;
    // The system's error number behind the problem, where there is one.
    int error = 0;
    // A file stood under the name, which the save was to replace.
    bool replacing = false;
    // After a failure: that file is under the name still, as it was.
    bool earlierKept = false;
    // After a failure: an empty file of the writer's is left under the name, which it made
    // there and could not remove (in an append-only folder).
    bool leftEmpty = false;
};

namespace writer {

// How one step of a save went: done, or the outcome, problem and error number that the save's
// report then gives.
struct Step {
    SaveOutcome outcome = SaveOutcome::Done;
    SaveProblem problem = SaveProblem::None;
    int error = 0;

    bool done() const { return outcome == SaveOutcome::Done; }
};

} // namespace writer
} // namespace cubiscope
