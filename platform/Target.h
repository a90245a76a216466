#pragma once

// Where a save goes: the folder and name that a path leads to by the path walk's link rules, and
// what stands under that name, checked against the user's answer to the create or replace
// question.

#include "FileIdentity.h"
#include "SaveReport.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace cubiscope::writer {

class Target final {
public:
    Target() = default;
    Target(const Target &) = delete;
    Target &operator=(const Target &) = delete;
    ~Target() { close(); }

    // Follows `path` to its folder and name, one part at a time by the path walk's rules; a link
    // under the name stays a link and is followed as one on the way, except that a new name is
    // made only where the link that stood under it when the user chose it (`chosen`) leads, and
    // never through a link planted since. Done when the name is free and `chosen` is no file, or
    // when it leads to the file `chosen`, a regular file that grants some write permission, that
    // the user may write and that carries neither the immutable nor the append-only mark; that
    // file is then held open to read its attributes and to lock it. Otherwise CannotCreate, with
    // the problem: Gone, Appeared and Changed where the name does not stand for `chosen`.
    Step find(const std::string &path, const FileIdentity &chosen);

    // Closes the folder and the file to be replaced; what was found is still told.
    void close();

    // The folder of the target, once found: opened for reading where the user may (see
    // readableFolder()), so that it can be listed and synced.
    int folder() const { return m_folder; }
    // The target's name in that folder.
    const std::string &name() const { return m_name; }
    // The status of the file to be replaced, as soon as the name is found to lead to the chosen
    // regular file, even when it then may not be replaced; nothing for a new name.
    const std::optional<struct stat> &replaced() const { return m_replaced; }
    // The file to be replaced, opened to read its attributes and to lock it; -1 for a new name.
    int old() const { return m_old; }

private:
    Step check(const struct stat &info, const FileIdentity &chosen);

    int m_folder = -1;
    std::string m_name;
    std::optional<struct stat> m_replaced;
    int m_old = -1;
};

} // namespace cubiscope::writer
