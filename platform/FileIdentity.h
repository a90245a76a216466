#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>

namespace cubiscope {

// Which file a name stood for when the user was asked about it: a file, or none. The file is held
// open (for nothing but this) as long as a copy of its identity lives, so that its inode cannot
// be freed and its number given to a file made meanwhile under the same name: the device and
// inode number then tell it apart from any other file. Where there was no file, a link under the
// name that led nowhere is held the same way: a new file may be made where that link, and no
// other, leads. A save acts only on the answer to that question.
class FileIdentity final {
public:
    FileIdentity() = default; // no file

    bool exists() const { return m_file != nullptr; }
    // Whether `info` is the status of this file.
    bool is(const struct stat &info) const;
    // Whether `info` is the status of the link that stood under the name, leading nowhere.
    bool isLink(const struct stat &info) const;

    friend bool operator==(const FileIdentity &a, const FileIdentity &b);

private:
    friend FileIdentity identifyFile(const std::string &path);
    struct Held;
    std::shared_ptr<const Held> m_file;
    std::shared_ptr<const Held> m_link;
};

// The file that `path` names now, links followed; none when there is no file to be found there.
FileIdentity identifyFile(const std::string &path);

} // namespace cubiscope
