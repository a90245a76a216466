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
// no format is parsed here.
class FileAttributes final {
public:
    // Reads them from `file`, which may be open for nothing but its path (O_PATH). False, with
    // errno set, when they could not all be read.
    bool read(int file);

    // Takes every permission away from the file's owning group, for a successor that belongs to
    // another group. Named users and groups keep theirs.
    void dropOwningGroup();

    // Puts them on `file`, an open file of the user's or one that the user may change as root:
    // the extended attributes, then the ACL, which replaces whatever ACL the file got from its
    // folder and sets its permission bits. Attributes of the other namespaces (security.*,
    // trusted.*, system.*) that the user may not set are left out; user.* attributes and the ACL
    // must be kept. False, with errno set, when one could not be.
    bool applyTo(int file) const;

    // Whether the file system has POSIX ACLs: if not, the mode alone says who may do what.
    bool hasAcl() const { return m_acl != nullptr; }

private:
    struct AclFree {
        void operator()(acl_t acl) const { acl_free(acl); }
    };

    std::vector<std::pair<std::string, std::string>> m_attributes; // name, value
    std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> m_acl;
};

} // namespace cubiscope
