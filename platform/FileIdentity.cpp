/*
 * Pins down the file that a path leads to by holding an O_PATH descriptor and comparing device and
 * inode numbers. identifyFile() looks for the file first and, only after ENOENT, for a link that
 * leads nowhere. Copies share one Held, and the last of them to go closes the descriptor.
 */
#include "FileIdentity.h"

#include <fcntl.h>
#include <unistd.h>

namespace cubiscope {

struct FileIdentity::Held {
    Held(int descriptor, const struct stat &info)
        : descriptor(descriptor), device(info.st_dev), inode(info.st_ino)
    {}
    ~Held() { ::close(descriptor); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

    int descriptor; // keeps the inode, and so its number, from being reused
    dev_t device;
    ino_t inode;
};

bool FileIdentity::is(const struct stat &info) const
{
    return m_file && info.st_dev == m_file->device && info.st_ino == m_file->inode;
}

bool FileIdentity::isLink(const struct stat &info) const
{
    return m_link && info.st_dev == m_link->device && info.st_ino == m_link->inode;
}

bool operator==(const FileIdentity &a, const FileIdentity &b)
{
    // Two identities without a file are equal, whatever links they hold.
    return a.exists() == b.exists() && (!a.exists() || (a.m_file->device == b.m_file->device &&
                                                        a.m_file->inode == b.m_file->inode));
}

FileIdentity identifyFile(const std::string &path)
{
    FileIdentity identity;
    // open() would stop at the zero byte and identify another, shorter path.
    if (path.find('\0') != std::string::npos)
        return identity;
    const int file = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    struct stat info = {};
    if (file >= 0 && ::fstat(file, &info) == 0)
        identity.m_file = std::make_shared<const FileIdentity::Held>(file, info);
    else if (file >= 0)
        ::close(file);
    if (identity.m_file || errno != ENOENT)
        return identity;
    // No file: the name may be a link that leads nowhere yet.
    const int link = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // O_PATH with O_NOFOLLOW opens the link itself; S_ISLNK rules out a file made under the name
    // since the first open.
    if (link >= 0 && ::fstat(link, &info) == 0 && S_ISLNK(info.st_mode))
        identity.m_link = std::make_shared<const FileIdentity::Held>(link, info);
    else if (link >= 0)
        ::close(link);
    return identity;
}

} // namespace cubiscope
