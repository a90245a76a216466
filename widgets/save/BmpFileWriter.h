#pragma once

#include "platform/ReplacingFile.h"

#include <QString>

#include <optional>

namespace cubiscope {

class Raster;

// What came of writing a picture: whether it is under its name, and what the user must be told.
struct BmpWriteResult {
    bool written = false;
    std::optional<QString> message; // why it failed, or why a written file may not be safe yet
};

// Writes `picture` as a BMP file under `fileName`, exactly as named, through a ReplacingFile, as
// long as the name still stands for `chosen`, the file (or the absence of one) that the user
// agreed to replace (or to create). A failure at any point leaves a file that was there before
// as it was, and leaves no file of the writer's behind. A replaced file keeps its owner, group,
// mode, ACL and extended attributes (see ReplacingFile for a group that the user is not in); a
// link under the name stays a link and the file it leads to is written, where a link may be
// followed at all.
BmpWriteResult writeBmpFile(const QString &fileName, const Raster &picture,
                            const FileIdentity &chosen);

// The message for a save that did not simply succeed; nothing for one that did. A refusal begins
// "Cannot create file NAME.", a failed write "Stream write error.", each on a line of its own;
// the reason and what became of the earlier file follow.
std::optional<QString> saveMessage(const ReplacingFile::Report &report, const QString &fileName);

} // namespace cubiscope
