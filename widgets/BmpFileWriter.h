#pragma once

#include <QString>

#include <optional>

namespace cubiscope {

class Raster;

// Writes `picture` as a BMP file under `fileName`, exactly as named. The bytes go to a temporary
// file in the same folder, which replaces the named file only once it is complete and on disk, so
// a failure at any point leaves a file that was there before as it was, and leaves no temporary
// file behind. A replaced file keeps its permission bits.
//
// A file in a folder where no new file can be made is not replaced, even when the file itself is
// writable: writing into it directly would destroy it on a failure part-way.
//
// Returns nothing when the file was written, or the message for the user: "Cannot create file
// NAME." when the file could not be made or replaced, "Stream write error." when a write failed
// part-way.
std::optional<QString> writeBmpFile(const QString &fileName, const Raster &picture);

} // namespace cubiscope
