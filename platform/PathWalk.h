#pragma once

// The path walk and its link rules: how the writer reaches the folder of a target, one part of the
// path at a time, following a link only where the kernel's protection for links in sticky,
// world-writable folders (fs.protected_symlinks) would, whatever that setting is on this system;
// and how it opens that folder and the files in it.

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace cubiscope::writer {

// The folder and the last component of a path, as the kernel reads them: "." for a path without
// a slash, "/" for one right under the root; an empty name for a path that ends in a slash.
struct Place {
    std::string folder;
    std::string name;
};
Place split(const std::string &path);

// Whether the link whose status is `link`, in `folder`, may be followed: in a sticky,
// world-writable folder such as /tmp, only a link of the user or of the folder's owner is.
// Another user's link there may have been planted to lead a save elsewhere.
bool mayFollow(int folder, const struct stat &link);

// What the link `name` in `folder` holds; with an empty name, the link that `folder` is itself,
// opened with O_PATH. Nothing when it cannot be read.
std::optional<std::string> linkTarget(int folder, const std::string &name);

// Follows paths to folders one part at a time, as the kernel would, but following a link on the
// way only where mayFollow() lets it, and counting the links followed, across the paths that one
// walk opens, up to as many as the kernel follows for one name.
class Walk {
public:
    // The folder that `path` names, relative to `base` unless it is absolute, opened with O_PATH;
    // -1 with errno set when it cannot be reached, and refused() when a link may not be followed.
    int open(int base, std::string_view path);

    // Counts one more link; false, with errno set to ELOOP, when there are more than the kernel
    // follows.
    bool countLink();

    bool refused() const { return m_refused; }

private:
    int step(int folder, const std::string &part);

    int m_links = 0;
    bool m_refused = false;
};

// The folder to work in, opened for reading where the user may, so that it can be synced and
// listed; a folder that the user may write in but not list stays `folder` (O_PATH). Takes
// `folder`.
int readableFolder(int folder);

// Opens an existing file to read its attributes and to lock it: for reading where the user may,
// for writing otherwise; without following a link, and without waiting for a FIFO put there
// meanwhile.
int openToInspect(int folder, const char *name);

// Marks that the file system keeps on a file or folder (chattr): the immutable and append-only
// ones; none where it keeps none. An empty `name` asks about `folder` itself.
struct Marks {
    bool immutable = false;
    bool appendOnly = false;
};
Marks marksOf(int folder, const char *name);

} // namespace cubiscope::writer
