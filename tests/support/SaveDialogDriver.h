#pragma once

// Saving through the program's Save Image dialog on a real X server, as the user does it: the
// dialog and then its question whether to create or to replace the file come up as windows
// captioned "Save As".

#include "XSession.h"
#include "core/Geometry.h"

#include <cstddef>
#include <string>

namespace cubiscope::test {

// Clicks Save Image at `saveImage` on the screen, types `path` into the dialog's name field
// (which has the focus) and presses Return. Empty once the dialog's question is up; otherwise
// which window did not come up.
std::string askToSave(XSession &session, Point saveImage, const std::string &path);

// Waits, up to a minute, until the file at `path` holds `size` bytes or more; its bytes then,
// or when the time is up (empty when there is no file).
std::string waitForFile(const std::string &path, std::size_t size);

// What a save of a new file through the dialog came to.
struct DialogSave {
    std::string failure;        // which window did not come up; empty when both did
    std::string file;           // the saved file's bytes; empty when no file was written
    double secondsAfterYes = 0; // from answering Yes until the file had its size
    bool closed = false;        // the dialog's windows have gone since
};

// Asks to save under `path`, which names no file yet, answers the question whether to create
// the file with its default, Yes, and waits for the file to hold `size` bytes and for the
// dialog's windows to go.
DialogSave saveThroughDialog(XSession &session, Point saveImage, const std::string &path,
                             std::size_t size);

} // namespace cubiscope::test
