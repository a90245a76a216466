// Saves a picture the way Save Image does, in a process of its own, without Qt: the core's BMP
// encoder into a ReplacingFile. The tests of the writer run it where a save needs another user, a
// limit that would hit the test runner too, or a system call that fails for real:
//
//   save_probe FILE WIDTH HEIGHT --expect absent|DEVICE:INODE [--as-nobody]
//              [--file-size-limit BYTES] [--refuse-rename] [--no-unnamed-temporary-files]
//              [--fail-folder-sync]
//
// --expect names the file that the user agreed to replace, or none for a new file, as the save
// dialog notes it. --as-nobody drops to the unprivileged user 65534 first (the tests run as root,
// which ignores file permissions). --refuse-rename makes every rename fail with EPERM, as for a
// target that cannot be replaced once the data is written. --no-unnamed-temporary-files makes the
// file system refuse O_TMPFILE, as older kernels and some file systems do. --fail-folder-sync
// makes the sync of the folder fail with EIO: the writer opens the folder first, so it gets the
// lowest free descriptor, and only the sync of that descriptor fails.
//
// The umask is 022, so that new files are made as the tests expect. Prints what came of the save,
// as "OUTCOME PROBLEM ERROR" (the names of ReplacingFile's outcome and problem, and the error
// number's name or "-"). Exit status: 0 the picture is under the name, 1 it is not, 2 the probe
// itself could not be set up.
#include "ProbePicture.h"
#include "core/BmpEncoder.h"
#include "platform/ReplacingFile.h"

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
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

    // Fails `call` when its argument `argument` is `value`.
    void refuseWithArgument(long call, int argument, std::uint32_t value, int error)
    {
        m_rules.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        m_rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 3));
        m_rules.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLowWord(argument)));
        m_rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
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

// The descriptor that the next open() will return.
int nextDescriptor()
{
    const int next = fcntl(0, F_DUPFD, 0);
    if (next >= 0)
        close(next);
    return next;
}

bool failFolderSync(SyscallFilter &filter)
{
    const int folder = nextDescriptor();
    if (folder < 0)
        return false;
    filter.refuseWithArgument(SYS_fsync, 0, std::uint32_t(folder), EIO);
    return true;
}

std::optional<cubiscope::FileIdentity> identity(const char *text)
{
    if (std::strcmp(text, "absent") == 0)
        return cubiscope::FileIdentity{};
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (std::sscanf(text, "%llu:%llu", &device, &inode) != 2)
        return std::nullopt;
    return cubiscope::FileIdentity{true, dev_t(device), ino_t(inode)};
}

const char *outcomeName(cubiscope::ReplacingFile::Outcome outcome)
{
    using Outcome = cubiscope::ReplacingFile::Outcome;
    switch (outcome) {
    case Outcome::Done:
        return "Done";
    case Outcome::NotConfirmed:
        return "NotConfirmed";
    case Outcome::CannotCreate:
        return "CannotCreate";
    case Outcome::WriteFailed:
        return "WriteFailed";
    }
    return "?";
}

const char *problemName(cubiscope::ReplacingFile::Problem problem)
{
    using Problem = cubiscope::ReplacingFile::Problem;
    switch (problem) {
    case Problem::None:
        return "None";
    case Problem::FolderMissing:
        return "FolderMissing";
    case Problem::FolderNotOpened:
        return "FolderNotOpened";
    case Problem::NameTooLong:
        return "NameTooLong";
    case Problem::LinkNotFollowed:
        return "LinkNotFollowed";
    case Problem::LinkUnusable:
        return "LinkUnusable";
    case Problem::Changed:
        return "Changed";
    case Problem::Appeared:
        return "Appeared";
    case Problem::Gone:
        return "Gone";
    case Problem::NotARegularFile:
        return "NotARegularFile";
    case Problem::ReadOnlyFile:
        return "ReadOnlyFile";
    case Problem::NotWritable:
        return "NotWritable";
    case Problem::ProtectedFile:
        return "ProtectedFile";
    case Problem::AnotherUsersFile:
        return "AnotherUsersFile";
    case Problem::AppendOnlyFolder:
        return "AppendOnlyFolder";
    case Problem::FolderNotWritable:
        return "FolderNotWritable";
    case Problem::AccessNotKept:
        return "AccessNotKept";
    case Problem::WriteError:
        return "WriteError";
    case Problem::NotPutInPlace:
        return "NotPutInPlace";
    case Problem::FolderNotSynced:
        return "FolderNotSynced";
    case Problem::SystemError:
        return "SystemError";
    }
    return "?";
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    std::optional<cubiscope::FileIdentity> chosen;
    SyscallFilter filter;
    bool folderSyncFails = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--expect") == 0 &&
            (i + 1 >= argc || !(chosen = identity(argv[++i]))))
            return 2;
        if (std::strcmp(argv[i], "--as-nobody") == 0 && !becomeNobody())
            return 2;
        if (std::strcmp(argv[i], "--file-size-limit") == 0 &&
            (i + 1 >= argc || !limitFileSize(std::strtoull(argv[++i], nullptr, 10))))
            return 2;
        if (std::strcmp(argv[i], "--refuse-rename") == 0)
            refuseRenames(filter);
        if (std::strcmp(argv[i], "--no-unnamed-temporary-files") == 0)
            refuseUnnamedTemporaryFiles(filter);
        folderSyncFails = folderSyncFails || std::strcmp(argv[i], "--fail-folder-sync") == 0;
    }
    if (!chosen)
        return 2;
    umask(022);

    const cubiscope::Raster picture = cubiscope::test::probePicture(width, height);
    // The filter goes on last, so that only the save meets it.
    if (folderSyncFails && !failFolderSync(filter))
        return 2;
    if (!filter.empty() && !filter.install())
        return 2;
    cubiscope::ReplacingFile file;
    if (file.open(argv[1], *chosen) == cubiscope::ReplacingFile::Outcome::Done &&
        cubiscope::encodeBmp(picture, [&file](std::span<const std::uint8_t> bytes) {
            return file.write(bytes) == cubiscope::ReplacingFile::Outcome::Done;
        }) == cubiscope::BmpOutcome::Written)
        file.commit();
    const cubiscope::ReplacingFile::Report &report = file.report();
    std::printf("%s %s %s", outcomeName(report.outcome), problemName(report.problem),
                report.error ? strerrorname_np(report.error) : "-");
    const bool written = report.outcome == cubiscope::ReplacingFile::Outcome::Done ||
                         report.outcome == cubiscope::ReplacingFile::Outcome::NotConfirmed;
    return written ? 0 : 1;
}
