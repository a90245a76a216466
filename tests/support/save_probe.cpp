// Saves a picture the way Save Image does, in a process of its own, for the tests of failures that
// need another user, a limit that would hit the test runner too, or a system call that fails:
//
//   save_probe FILE WIDTH HEIGHT [--as-nobody] [--file-size-limit BYTES] [--refuse-rename]
//              [--no-unnamed-temporary-files]
//
// --as-nobody drops to the unprivileged user 65534 first (the tests run as root, which ignores
// file permissions). --refuse-rename makes every rename fail with EPERM, as for a target that
// cannot be replaced once the data is written. --no-unnamed-temporary-files makes the file system
// refuse O_TMPFILE, as older kernels and some file systems do. Prints the message of a failed
// save. Exit status: 0 written, 1 failed, 2 the probe itself could not be set up.
#include "core/Raster.h"
#include "widgets/save/BmpFileWriter.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t Nobody = 65534;

bool becomeNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0 &&
           getuid() == Nobody && geteuid() == Nobody;
}

bool limitFileSize(rlim_t bytes)
{
    // Without this the limit would end the process instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

#if defined(__x86_64__)
constexpr std::uint32_t ThisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t ThisArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t ThisArchitecture = 0; // injection not supported here
#endif

// A seccomp filter that fails the chosen system calls with an error and lets every other through.
class SyscallFilter {
public:
    void refuse(long call, int error)
    {
        m_rules.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        m_rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 1));
        m_rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(error)));
    }

    // Fails `call` when the flags in its argument `argument` include all of `flags`.
    void refuseWithFlags(long call, int argument, std::uint32_t flags, int error)
    {
        m_rules.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        m_rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 4));
        m_rules.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLowWord(argument)));
        m_rules.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, flags));
        m_rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, flags, 0, 1));
        m_rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(error)));
    }

    bool install() const
    {
        if (ThisArchitecture == 0)
            return false;
        std::vector<sock_filter> program{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArchitecture, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };
        program.insert(program.end(), m_rules.begin(), m_rules.end());
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        const sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
        return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
    }

    bool empty() const { return m_rules.empty(); }

private:
    static std::uint32_t argumentLowWord(int argument)
    {
        const auto offset = offsetof(seccomp_data, args) + std::size_t(argument) * sizeof(__u64);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return std::uint32_t(offset);
#else
        return std::uint32_t(offset + sizeof(__u32));
#endif
    }

    std::vector<sock_filter> m_rules;
};

void refuseRenames(SyscallFilter &filter)
{
#ifdef SYS_rename
    filter.refuse(SYS_rename, EPERM);
#endif
    filter.refuse(SYS_renameat, EPERM);
    filter.refuse(SYS_renameat2, EPERM);
}

void refuseUnnamedTemporaryFiles(SyscallFilter &filter)
{
    // O_TMPFILE is O_DIRECTORY with a bit of its own; asking for that bit is what fails.
    constexpr auto unnamed = std::uint32_t(O_TMPFILE & ~O_DIRECTORY);
#ifdef SYS_open
    filter.refuseWithFlags(SYS_open, 1, unnamed, EOPNOTSUPP);
#endif
    filter.refuseWithFlags(SYS_openat, 2, unnamed, EOPNOTSUPP);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    SyscallFilter filter;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--as-nobody") == 0 && !becomeNobody())
            return 2;
        if (std::strcmp(argv[i], "--file-size-limit") == 0 &&
            (i + 1 >= argc || !limitFileSize(std::strtoull(argv[++i], nullptr, 10))))
            return 2;
        if (std::strcmp(argv[i], "--refuse-rename") == 0)
            refuseRenames(filter);
        if (std::strcmp(argv[i], "--no-unnamed-temporary-files") == 0)
            refuseUnnamedTemporaryFiles(filter);
    }

    cubiscope::Raster picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, cubiscope::rgb(x, y, x + y));
    // The filter goes on last, so that only the save meets it.
    if (!filter.empty() && !filter.install())
        return 2;
    const auto failure = cubiscope::writeBmpFile(QString::fromLocal8Bit(argv[1]), picture);
    if (failure)
        std::fputs(failure->toLocal8Bit().constData(), stdout);
    return failure ? 1 : 0;
}
