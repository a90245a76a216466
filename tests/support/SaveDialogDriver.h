#pragma once

// Saving through the program's Save Image dialog on a real X server, as the user does it: the
// dialog and then its question whether to create the file come up as windows captioned "Save As".

#include "XSession.h"
#include "core/Geometry.h"

#include <cstddef>
#include <string>

namespace cubiscope::test {

// What a save through the dialog came to.
struct DialogSave {
    // Which window did not come up; empty when the dialog and its question both did.
    std::string failure;
    std::string file;           // the saved file's bytes; empty when no file was written
    double secondsAfterYes = 0; // from answering Yes until the file had its size
    bool closed = false;        // the dialog's windows have gone since
};

// Clicks Save Image at `saveImage` on the screen, types `path` into the dialog's name field (which
// has the focus), saves, and answers the question whether to create the file with its default,
// Yes. Then waits, up to a minute, until the file holds `size` bytes or more, and until the
// dialog's windows have gone.
DialogSave saveThroughDialog(XSession &session, Point saveImage, const std::string &path,
                             std::size_t size);

} // namespace cubiscope::test
