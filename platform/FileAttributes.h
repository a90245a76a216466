#pragma once

#include <memory>
#include <string>
#include <sys/acl.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace cubiscope {

// What a file says about who may read and write it beyond its mode, and the notes kept with it:
// its POSIX access ACL and its extended attributes, read from one file so that its successor can
// be given the same. The system's own libraries read and write them (libacl and the xattr calls);
// no format is parsed here. File capabilities (security.capability) are never read: a picture
// must not grant privileges that the file it replaces granted to the program it held.
class FileAttributes final {
public:
    // Reads them from `file`, an open file (for reading or writing; not O_PATH). False, with
    // errno set, when they could not all be read.
    bool read(int file);

    // Takes every permission away from the file's owning group, for a successor that belongs to
    // another group. Named users and groups keep theirs.
    void dropOwningGroup();

    // Puts them on `file`, an open file of the user's or one that the user may change as root:
    // the extended attributes, then the ACL, which replaces whatever ACL the file got from its
    // folder and sets its permission bits. Attributes of the other namespaces (security.*,
    // trusted.*, system.*) that the user may not set are left out; user.* attributes and an ACL
    // that says more than the mode must be kept. An ACL that says no more than the mode is left
    // out where the file system keeps no ACLs (libacl makes one up from the mode of any file):
    // the mode says it all there. False, with errno set, when something could not be kept.
    bool applyTo(int file) const;

    // Whether the ACL says more than the mode: it then sets the file's permission bits (the
    // group bits are its mask).
    bool hasExtendedAcl() const { return m_extendedAcl; }

private:
    struct AclFree {
        void operator()(acl_t acl) const { acl_free(acl); }
    };

    std::vector<std::pair<std::string, std::string>> m_attributes; // name, value
    std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> m_acl;
    bool m_extendedAcl = false;
};

} // namespace cubiscope
