#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>

namespace cubiscope {

// A new file that takes the place of a named one only once it is whole and on disk, so that a
// failure at any point leaves the file that was there before as it was.
//
// The bytes go to a file of its own in the target's folder: an unnamed one (O_TMPFILE) where the
// file system can make it, or else one with a short name of its own, so that any name the file
// system takes for the target also leaves room for it. It is renamed over the target at the end,
// and the folder is synced after that. Whatever fails, it is removed again.
//
// Only a regular file is replaced, and only one that the user may write and that grants some
// write permission: a FIFO, a socket, a device node or a folder under the name is refused, and so
// is a read-only file, for root too. The replaced file keeps its owner, group and whole mode;
// where its owner or group cannot be kept, it is refused rather than handed to the user. A link
// under the name is followed, and stays a link, only where the kernel's protection for links in
// sticky, world-writable folders (fs.protected_symlinks) would follow it, whatever that setting
// is on this system: there, only links of the user or of the folder's owner are followed.
class ReplacingFile final {
public:
    enum class Outcome { Done, CannotCreate, WriteFailed };

    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    ~ReplacingFile(); // removes the file unless it was committed

    // Makes the new file for the target `path`, a name as the file system takes it. Returns
    // CannotCreate when the target may not be made or replaced.
    Outcome open(const std::string &path);

    // Appends `bytes` to the new file. Returns WriteFailed when they could not all be written.
    Outcome write(std::span<const std::uint8_t> bytes);

    // Puts the new file on disk and in the target's place. CannotCreate when it cannot take the
    // place, WriteFailed when the disk did not take it; either way the target is as it was,
    // except when only the folder's sync fails at the very end (WriteFailed): the new file is in
    // place then, but may not survive a power loss.
    Outcome commit();

private:
    Outcome create();
    int createNamed(mode_t mode);
    bool keepOwner();
    bool keepMode();
    Outcome takePlace();
    bool giveName();
    void discard();

    int m_folder = -1;                     // where the target is, once links are followed
    std::string m_name;                    // the target's name in that folder
    std::optional<struct stat> m_replaced; // the target's status, when it exists
    int m_file = -1;                       // the new file, until it is committed
    std::string m_temporaryName;           // the new file's own name, while it has one
};

} // namespace cubiscope
