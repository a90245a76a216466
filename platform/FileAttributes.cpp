#include "FileAttributes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>

namespace cubiscope {
namespace {

// The POSIX ACL is stored as extended attributes too; libacl reads and writes it.
bool isAcl(const std::string &name)
{
    return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

bool isUserAttribute(const std::string &name)
{
    return name.starts_with("user.");
}

// One file's extended attributes, reached through its descriptor, or through its path in /proc
// where it is open for nothing but that (the xattr calls refuse such a descriptor).
class Source {
public:
    explicit Source(int file) : m_file(file)
    {
        const int flags = ::fcntl(file, F_GETFL);
        if (flags >= 0 && (flags & O_PATH) != 0)
            m_path = "/proc/self/fd/" + std::to_string(file);
    }

    ssize_t list(char *names, std::size_t size) const
    {
        return m_path.empty() ? ::flistxattr(m_file, names, size)
                              : ::listxattr(m_path.c_str(), names, size);
    }

    ssize_t get(const std::string &name, char *value, std::size_t size) const
    {
        return m_path.empty() ? ::fgetxattr(m_file, name.c_str(), value, size)
                              : ::getxattr(m_path.c_str(), name.c_str(), value, size);
    }

    acl_t acl() const
    {
        return m_path.empty() ? acl_get_fd(m_file) : acl_get_file(m_path.c_str(), ACL_TYPE_ACCESS);
    }

private:
    int m_file;
    std::string m_path;
};

// Reads something of a size that may change between asking for the size and reading it.
template <typename Read> bool readGrowing(std::string &into, Read read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        into.resize(std::size_t(size));
        const ssize_t got = read(into.data(), into.size());
        if (got >= 0) {
            into.resize(std::size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

} // namespace

bool FileAttributes::read(int file)
{
    const Source source(file);
    m_attributes.clear();
    std::string names;
    if (!readGrowing(names, [&](char *to, std::size_t size) { return source.list(to, size); })) {
        if (errno != ENOTSUP)
            return false;
        names.clear(); // the file system keeps no extended attributes
    }
    for (std::size_t at = 0; at < names.size();) {
        std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty() || isAcl(name))
            continue;
        std::string value;
        if (readGrowing(value,
                        [&](char *to, std::size_t size) { return source.get(name, to, size); })) {
            m_attributes.emplace_back(std::move(name), std::move(value));
        } else if (errno != ENODATA && isUserAttribute(name)) {
            return false; // gone meanwhile is no loss; unreadable would be
        }
    }

    m_acl.reset(source.acl());
    return m_acl || errno == ENOTSUP;
}

void FileAttributes::dropOwningGroup()
{
    if (!m_acl)
        return;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(m_acl.get(), which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (acl_get_tag_type(entry, &tag) == 0 && tag == ACL_GROUP_OBJ &&
            acl_get_permset(entry, &permissions) == 0) {
            acl_clear_perms(permissions);
            acl_set_permset(entry, permissions);
        }
    }
}

bool FileAttributes::applyTo(int file) const
{
    for (const auto &[name, value] : m_attributes) {
        if (::fsetxattr(file, name.c_str(), value.data(), value.size(), 0) != 0 &&
            isUserAttribute(name))
            return false;
    }
    return !m_acl || acl_set_fd(file, m_acl.get()) == 0;
}

} // namespace cubiscope
