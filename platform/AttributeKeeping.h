#pragma once

// What the successor of a replaced file keeps of it: its owner and group, its mode, its POSIX ACL
// and its extended attributes; never a set-user-ID or set-group-ID bit (a picture is run by no
// one) nor file capabilities. Where that cannot be kept, the save is refused, unless only the group
// cannot be given: then no one gains access, as the successor keeps the user's group without the
// owning group's permissions.

#include "SaveReport.h"

#include <sys/stat.h>

namespace cubiscope::writer {

// Gives `file`, the new file that will replace the one whose status is `replaced`, that file's
// owner and group. CannotCreate with AnotherUsersFile where the owner cannot be given (only root
// may give a file away, and a file of another user that became the user's would change hands).
// `groupCleared` tells whether the group could not be given (a group the user is not in): the file
// then keeps the group it was made with, and keepAccess() must clear the group's permissions.
Step keepOwner(int file, const struct stat &replaced, bool &groupCleared);

// Gives `file` the ACL and extended attributes of `old`, the open file that it will replace, whose
// status is `replaced`, then its mode without set-user-ID and set-group-ID; with `groupCleared`,
// without the owning group's permissions either. Called after the last write, which by anyone but
// root clears those bits and file capabilities. CannotCreate with AccessNotKept where something
// could not be read or kept, also a mode bit that the system dropped silently.
Step keepAccess(int file, int old, const struct stat &replaced, bool groupCleared);

} // namespace cubiscope::writer
