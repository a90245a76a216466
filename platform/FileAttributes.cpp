/*
 * Carries extended attributes and the access ACL from one open file to another. read() fills the
 * attribute list and the ACL, dropOwningGroup() can then edit the ACL in memory, and applyTo()
 * writes both out. Errors travel in errno, which unsupported() uses to tell a file system without
 * the feature from a real failure.
 */
#include "FileAttributes.h"

#include <acl/libacl.h>
#include <cerrno>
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

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Reads something of a size that may change between asking for the size and reading it.
template <typename Read> bool readGrowing(std::string &into, Read read)
{
    // ERANGE means that the value outgrew the buffer, so its size is asked again, eight times at
    // most.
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
    m_attributes.clear();
    std::string names;
    if (!readGrowing(names,
                     [&](char *to, std::size_t size) { return ::flistxattr(file, to, size); })) {
        if (!unsupported(errno))
            return false;
        names.clear(); // the file system keeps no extended attributes
    }
    // Each name ends in a zero byte: for "user.a" and "user.b", `at` goes 0, 7, 14, and 14 is the
    // list's size.
    for (std::size_t at = 0; at < names.size();) {
        std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty() || isAcl(name) || name == "security.capability")
            continue;
        std::string value;
        if (readGrowing(value, [&](char *to, std::size_t size) {
                return ::fgetxattr(file, name.c_str(), to, size);
            })) {
            m_attributes.emplace_back(std::move(name), std::move(value));
        } else if (errno != ENODATA && isUserAttribute(name)) {
            return false; // gone meanwhile is no loss; unreadable would be
        }
    }

    m_acl.reset(acl_get_fd(file));
    // acl_equiv_mode() gives 0 only for an ACL that the mode can express in full; an error counts
    // as extended too.
    m_extendedAcl = m_acl && acl_equiv_mode(m_acl.get(), nullptr) != 0;
    return m_acl || unsupported(errno);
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
            // Only the owning group's entry is emptied. The mask stays, so named entries keep
            // their effective rights.
            acl_clear_perms(permissions);
            acl_set_permset(entry, permissions);
        }
    }
}

bool FileAttributes::applyTo(int file) const
{
    for (const auto &[name, value] : m_attributes) {
        // Flag 0 creates the attribute or replaces one that is already there.
        if (::fsetxattr(file, name.c_str(), value.data(), value.size(), 0) != 0 &&
            isUserAttribute(name))
            return false;
    }
    return !m_acl || acl_set_fd(file, m_acl.get()) == 0 || (!m_extendedAcl && unsupported(errno));
}

} // namespace cubiscope
