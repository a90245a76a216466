// Saves a picture the way Save Image does, in a process of its own, without Qt: it notes the file
// that the name stands for, as the save dialog does when it asks its question, and writes the
// core's BMP encoding into a ReplacingFile. The tests of the writer run it where a save needs
// another user, a limit that would hit the test runner too, or a system call that fails for real:
//
//   save_probe FILE WIDTH HEIGHT [--as-nobody] [--without-proc] [--file-size-limit BYTES]
//              [--refuse-rename] [--no-unnamed-temporary-files] [--no-room-for-files]
//              [--fail-file-sync] [--fail-folder-sync] [--fail-file-system-sync]
//              [--fail-unmark] [--fail-dup]
//
// It prints "question" once it has noted the file, and "commit" once the picture is written, each
// on a line of its own, and goes on after each when it reads a line: what the user, or someone
// else, does meanwhile happens then. --as-nobody drops to the unprivileged user 65534 first (the
// tests run as root, which ignores file permissions). --without-proc unmounts /proc, in a mount
// namespace of the probe's own. --refuse-rename makes every rename fail with EPERM, as for a target
// that cannot be replaced once the data is written. --no-unnamed-temporary-files makes the file
// system refuse O_TMPFILE, as older kernels and some file systems do. --no-room-for-files makes
// every file's creation fail with ENOSPC, as on a full disk. --fail-file-sync and
// --fail-folder-sync make the sync of the new file, or of its folder, fail with EIO: the probe
// finds their descriptors once the new file is made (the only one open for writing, and the only
// folder open for reading). --fail-file-system-sync makes every syncfs fail with EIO,
// --fail-unmark every removal of an extended attribute through a descriptor, and --fail-dup every
// copy of a descriptor (EMFILE).
//
// The umask is 022, so that new files are made as the tests expect. Last, it prints what came of
// the save, as "OUTCOME PROBLEM ERROR" (the names of ReplacingFile's outcome and problem, and the
// error number's name or "-"), followed by " kept" when the report says that the earlier file is
// unchanged, or " empty" when it says that an empty file was left under the name. Exit status: 0
// the picture is under the name, 1 it is not, 2 the probe itself could not be set up.
#include "ProbePicture.h"
#include "core/BmpEncoder.h"
#include "platform/ReplacingFile.h"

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
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uid_t Nobody = 65534;

bool becomeNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0 &&
           getuid() == Nobody && geteuid() == Nobody;
}

// The writer must not let the limit's signal (SIGXFSZ) end the process.
bool limitFileSize(rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool unmountProc()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check(); // which reads /proc: now, and not again at the exit
#endif
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           umount2("/proc", MNT_DETACH) == 0 && access("/proc/self", F_OK) != 0;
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

// As on a disk whose space or inodes are used up: no file can be made.
void refuseNewFiles(SyscallFilter &filter)
{
    for (const auto flag : {std::uint32_t(O_CREAT), std::uint32_t(O_TMPFILE & ~O_DIRECTORY)}) {
#ifdef SYS_open
        filter.refuseWithFlags(SYS_open, 1, flag, ENOSPC);
#endif
        filter.refuseWithFlags(SYS_openat, 2, flag, ENOSPC);
    }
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

// Fails the sync of every descriptor that `chosen` picks among those open.
bool failSyncOf(SyscallFilter &filter, bool (*chosen)(int descriptor))
{
    bool found = false;
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        if (chosen(descriptor)) {
            filter.refuseWithArgument(SYS_fsync, 0, std::uint32_t(descriptor), EIO);
            found = true;
        }
    }
    return found;
}

bool isOpenFolder(int descriptor)
{
    struct stat info = {};
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_PATH) == 0 && fstat(descriptor, &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool isFileOpenForWriting(int descriptor)
{
    struct stat info = {};
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_PATH) == 0 && (flags & O_ACCMODE) == O_WRONLY &&
           fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

// Says that the probe has come to `step` and waits for the word to go on.
void pause(const char *step)
{
    std::printf("%s\n", step);
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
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
    case Problem::NoSpace:
        return "NoSpace";
    case Problem::NoInodes:
        return "NoInodes";
    case Problem::InUse:
        return "InUse";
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
    SyscallFilter beforeOpen;
    bool fileSyncFails = false;
    bool folderSyncFails = false;
    // Only root may unmount /proc: before anything else.
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--without-proc") == 0 && !unmountProc())
            return 2;
    }
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--as-nobody") == 0 && !becomeNobody())
            return 2;
        if (std::strcmp(argv[i], "--file-size-limit") == 0 &&
            (i + 1 >= argc || !limitFileSize(std::strtoull(argv[++i], nullptr, 10))))
            return 2;
        if (std::strcmp(argv[i], "--refuse-rename") == 0)
            refuseRenames(beforeOpen);
        if (std::strcmp(argv[i], "--no-unnamed-temporary-files") == 0)
            refuseUnnamedTemporaryFiles(beforeOpen);
        if (std::strcmp(argv[i], "--no-room-for-files") == 0)
            refuseNewFiles(beforeOpen);
        if (std::strcmp(argv[i], "--fail-file-system-sync") == 0)
            beforeOpen.refuse(SYS_syncfs, EIO);
        if (std::strcmp(argv[i], "--fail-unmark") == 0)
            beforeOpen.refuse(SYS_fremovexattr, EIO);
        if (std::strcmp(argv[i], "--fail-dup") == 0) {
            beforeOpen.refuse(SYS_dup, EMFILE);
            beforeOpen.refuseWithArgument(SYS_fcntl, 1, F_DUPFD_CLOEXEC, EMFILE);
        }
        fileSyncFails = fileSyncFails || std::strcmp(argv[i], "--fail-file-sync") == 0;
        folderSyncFails = folderSyncFails || std::strcmp(argv[i], "--fail-folder-sync") == 0;
    }
    umask(022);
    const cubiscope::Raster picture = cubiscope::test::probePicture(width, height);

    const cubiscope::FileIdentity chosen = cubiscope::identifyFile(argv[1]);
    pause("question");
    // The filters go on last, so that only the save meets them.
    if (!beforeOpen.empty() && !beforeOpen.install())
        return 2;
    cubiscope::ReplacingFile file;
    const std::optional<cubiscope::BmpLayout> layout = cubiscope::bmpLayout(width, height);
    if (file.open(argv[1], chosen) == cubiscope::ReplacingFile::Outcome::Done && layout &&
        file.reserve(layout->fileSize) == cubiscope::ReplacingFile::Outcome::Done) {
        SyscallFilter afterOpen;
        if ((fileSyncFails && !failSyncOf(afterOpen, isFileOpenForWriting)) ||
            (folderSyncFails && !failSyncOf(afterOpen, isOpenFolder)) ||
            (!afterOpen.empty() && !afterOpen.install()))
            return 2;
        if (cubiscope::encodeBmp(picture, [&file](std::span<const std::uint8_t> bytes) {
                return file.write(bytes) == cubiscope::ReplacingFile::Outcome::Done;
            }) == cubiscope::BmpOutcome::Written) {
            pause("commit");
            file.commit();
        }
    }
    const cubiscope::ReplacingFile::Report &report = file.report();
    std::printf("%s %s %s%s", outcomeName(report.outcome), problemName(report.problem),
                report.error ? strerrorname_np(report.error) : "-",
                report.earlierKept ? " kept"
                : report.leftEmpty ? " empty"
                                   : "");
    const bool written = report.outcome == cubiscope::ReplacingFile::Outcome::Done ||
                         report.outcome == cubiscope::ReplacingFile::Outcome::NotConfirmed;
    return written ? 0 : 1;
}
