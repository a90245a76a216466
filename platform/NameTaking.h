#pragma once

// How a new file takes its name: an unnamed file (O_TMPFILE) is linked under it, and a file with a
// name of its own is renamed to it; in either case only where nothing has taken the name since,
// in one step where the file system allows it.

#include <string>

namespace cubiscope::writer {

// Whether `error`, from making an unnamed file, means that the file system (or the kernel) makes
// none: the new file then gets a name of its own from the start.
bool unnamedFilesUnsupported(int error);

// Whether an unnamed file can be given a name: through /proc (a privilege would be needed
// otherwise).
bool unnamedFilesCanBeNamed();

// Links the unnamed `file` under `name` in `folder`; fails with EEXIST when the name is taken.
bool linkUnnamed(int file, int folder, const std::string &name);

// Renames `temporary` in `folder` to `name` without replacing anything; fails with EEXIST when the
// name is taken. Where the file system cannot rename so: a second name, then the first one
// removed; where it has no hard links either (exFAT), the name taken in one step by an empty file
// of the writer's, which `temporary` then replaces while the name still leads to it.
bool renameWithoutReplacing(int folder, const std::string &temporary, const std::string &name);

} // namespace cubiscope::writer
