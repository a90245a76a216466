#pragma once

#include <QString>

#include <optional>

namespace cubiscope {

class Raster;

// Writes `picture` as a BMP file under `fileName`, exactly as named, through a ReplacingFile: a
// failure at any point leaves a file that was there before as it was, and leaves no file of the
// writer's behind. A replaced file keeps its owner, group and mode; a link under the name stays a
// link and the file it leads to is written, where a link may be followed at all.
//
// Refused as "Cannot create file NAME.": a name that is not a regular file (a FIFO, a socket, a
// device node, a folder), a read-only file (for root too: one that grants no write permission at
// all), a file whose owner could not be kept, another user's link in a sticky, world-writable
// folder, and a file in a folder where no new file can be made, even when the file itself is
// writable: writing into it directly would destroy it on a failure part-way.
//
// Returns nothing when the file was written, or the message for the user: "Cannot create file
// NAME." when the file could not be made or replaced, "Stream write error." when a write failed
// part-way.
std::optional<QString> writeBmpFile(const QString &fileName, const Raster &picture);

} // namespace cubiscope
