#pragma once

// The writer's temporaries: the files that stand beside a target while a picture is written. They
// have a name of their own that no user would pick (and that the "*.bmp" filter does not take for a
// picture), and carry the writer's mark, an extended attribute, where the file system keeps one,
// until they take the target's name. What killed saves left is told apart by that name and mark
// (or, where no file can be marked, by what the file holds) and removed once it is plainly
// abandoned.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace cubiscope::writer {

// Tries at a free name for a temporary, each with a fresh random part.
inline constexpr int TemporaryNameAttempts = 100;

// A new temporary name, with a random part that the system's source of entropy picks, so that
// names are not guessable ahead.
std::string temporaryName();

// Whether `name` is of the pattern that temporaryName() makes.
bool isTemporaryName(std::string_view name);

// Makes a file of a new temporary name in `folder`, for writing, with `mode`, never through a
// link; its descriptor, and its name in `name`. -1 with errno set when none could be made.
int createTemporary(int folder, mode_t mode, std::string &name);

// Marks `file` as an unfinished temporary of the writer's; false where the file system keeps no
// user attributes, or refuses.
bool markUnfinished(int file);

// Takes the mark off `file`; true also where it had none.
bool unmarkFinished(int file);

// Removes what killed saves left in `folder`: files of the temporaries' name pattern that carry
// the mark or, on a file system that keeps no user attributes, hold nothing or the beginning of a
// BMP file; that belong to the user (to anyone, for root), have no other name (removing them loses
// nothing that another name still shows), were last written a minute or more ago (a lock held on
// another machine may not show on a network folder) and are locked by no live save. A folder that
// the user may not list keeps what it holds.
void removeAbandonedTemporaries(int folder);

} // namespace cubiscope::writer
