#pragma once

// A folder on a FUSE file system of a test's own, the kind that USB sticks and network folders
// are mounted with: exFAT (exfat-fuse, on a loop device) or a folder served over SFTP (sshfs,
// talking to a local sftp-server through a socket pair). Neither keeps POSIX ACLs or user
// attributes, or can make unnamed files.
//
// It needs root, and a mount namespace of the test's own (privateMounts()), so that nothing
// stays mounted whatever becomes of the test: the file systems' processes end with the test's
// (PR_SET_PDEATHSIG), the mounts with its namespace, and the loop device once no one holds it.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cubiscope::test {

// Gives the process a mount namespace of its own, in which mounts reach no other process.
inline bool privateMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class FuseFolder {
public:
    enum class Kind { Exfat, Sftp };

    // Mounts a new, empty file system of `kind` in `base`, a folder of the test's, which also
    // keeps its image or the folder served.
    FuseFolder(Kind kind, const std::filesystem::path &base) : m_root(base / "mounted")
    {
        std::error_code ignored;
        std::filesystem::create_directories(m_root, ignored);
        switch (kind) {
        case Kind::Exfat:
            if (makeImage(base / "exfat.img", {"mkfs.exfat"}, "exfatprogs") && attachLoop())
                start({"mount.exfat-fuse", "-d", "-o", "uid=65534,gid=65534",
                       "/dev/loop" + std::to_string(m_loopNumber), m_root.string()},
                      "exfat-fuse");
            break;
        case Kind::Sftp:
            startSftp(base / "served");
            break;
        }
    }

    ~FuseFolder()
    {
        ::umount2(m_root.c_str(), MNT_DETACH);
        for (const pid_t process : m_processes) {
            ::kill(process, SIGTERM);
            ::waitpid(process, nullptr, 0);
        }
        if (m_loop >= 0)
            ::close(m_loop); // the loop device lets its image go (LO_FLAGS_AUTOCLEAR)
    }

    FuseFolder(const FuseFolder &) = delete;
    FuseFolder &operator=(const FuseFolder &) = delete;

    // Empty once the file system is mounted; otherwise what failed, naming what is missing.
    const std::string &failure() const { return m_failure; }
    const std::filesystem::path &root() const { return m_root; }

private:
    // Runs a program and waits for it, its output thrown away; its exit status, -1 when it could
    // not run.
    static int runQuietly(const std::vector<std::string> &arguments)
    {
        const pid_t pid = spawn(arguments, -1, false);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // Starts a program with `io` (unless -1) as its standard input and output, and /dev/null
    // for the rest. With `tied`, it is killed when this process ends.
    static pid_t spawn(const std::vector<std::string> &arguments, int io, bool tied)
    {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        if (tied && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
            ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(io >= 0 ? io : null, STDIN_FILENO);
        ::dup2(io >= 0 ? io : null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }

    bool makeImage(const std::filesystem::path &image, std::vector<std::string> mkfs,
                   const char *package)
    {
        m_image = image;
        const int file = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool sized = file >= 0 && ::ftruncate(file, 32 << 20) == 0;
        if (file >= 0)
            ::close(file);
        mkfs.push_back(image.string());
        if (!sized || runQuietly(mkfs) != 0)
            m_failure =
                mkfs.front() + " could not make " + image.string() + " (package " + package + ")";
        return m_failure.empty();
    }

    // A loop device for the image, which lets it go once the last one who opened it closes it.
    bool attachLoop()
    {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int image = ::open(m_image.c_str(), O_RDWR | O_CLOEXEC);
        for (int attempt = 0; control >= 0 && image >= 0 && m_loop < 0 && attempt < 10; ++attempt) {
            m_loopNumber = ::ioctl(control, LOOP_CTL_GET_FREE);
            const std::string device = "/dev/loop" + std::to_string(m_loopNumber);
            m_loop = m_loopNumber < 0 ? -1 : ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            loop_config config{};
            config.fd = std::uint32_t(image);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (m_loop >= 0 && ::ioctl(m_loop, LOOP_CONFIGURE, &config) != 0) {
                ::close(m_loop); // taken by someone else meanwhile
                m_loop = -1;
            }
        }
        if (image >= 0)
            ::close(image);
        if (control >= 0)
            ::close(control);
        if (m_loop < 0)
            m_failure = "no loop device for " + m_image.string() + ": " + std::strerror(errno);
        return m_loop >= 0;
    }

    void startSftp(const std::filesystem::path &served)
    {
        std::error_code ignored;
        std::filesystem::create_directories(served, ignored);
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            m_failure = std::string("no socket pair: ") + std::strerror(errno);
            return;
        }
        const char *server = "/usr/lib/openssh/sftp-server";
        if (::access(server, X_OK) != 0)
            m_failure = std::string(server) + " is missing (package openssh-sftp-server)";
        else
            m_processes.push_back(spawn({server}, pair[0], true));
        if (m_failure.empty())
            start({"sshfs", "-f", "-o", "passive,dir_cache=no", ":" + served.string(),
                   m_root.string()},
                  "sshfs", pair[1]);
        ::close(pair[0]);
        ::close(pair[1]);
    }

    // Starts the file system's process and waits until its folder is mounted.
    void start(const std::vector<std::string> &arguments, const char *package, int io = -1)
    {
        m_processes.push_back(spawn(arguments, io, true));
        struct stat parent = {};
        ::stat(m_root.parent_path().c_str(), &parent);
        for (int poll = 0; poll < 500; ++poll) {
            struct stat mounted = {};
            if (::stat(m_root.c_str(), &mounted) == 0 && mounted.st_dev != parent.st_dev)
                return;
            int status = 0;
            if (::waitpid(m_processes.back(), &status, WNOHANG) != 0) {
                m_processes.pop_back();
                break; // it could not start, or gave up
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_failure =
            arguments.front() + " did not mount " + m_root.string() + " (package " + package + ")";
    }

    std::filesystem::path m_root;
    std::filesystem::path m_image;
    std::vector<pid_t> m_processes; // the file system's, and the one it talks to
    int m_loopNumber = -1;
    int m_loop = -1;
    std::string m_failure;
};

} // namespace cubiscope::test
