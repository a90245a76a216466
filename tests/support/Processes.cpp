/*
 * Starts, waits for and ends child processes, and cleans up what a test leaves. Both
 * startProcess() and runCommand() go through spawn(), which registers the child in started();
 * waitForProcess() takes it out again, and reapOrphans() collects just those children that are not
 * registered. Scratch adds an environment entry naming its folder to what it starts, and later
 * finds those processes and their descendants by searching /proc for that entry. Clean-up failures
 * go through reportLeftover(), which counts them for the whole process.
 */
#include "Processes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace cubiscope::test {
namespace {

using namespace std::chrono_literals;

// The result points into the given strings, so these must outlive it and stay unchanged. The
// closing null pointer is the end mark that exec needs.
std::vector<char *> cStrings(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::vector<std::string> currentEnvironment(const std::vector<std::string> &extra)
{
    std::vector<std::string> current;
    for (char **entry = environ; *entry; ++entry)
        current.emplace_back(*entry);
    return withEntries(std::move(current), extra);
}

// The processes started here that are not yet waited for: their exit status belongs to whoever
// started them, so the reaping of orphans leaves them alone.
std::set<pid_t> &started()
{
    static std::set<pid_t> pids;
    return pids;
}

// Forks and execs; the child's standard output goes to `outputFd` and its standard error to
// `errorFd` (each to /dev/null where it is -1). It ends when this process does, however this one
// ends.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
            int outputFd = -1, int errorFd = -1)
{
    // Both arrays are built before the fork: in a process with several threads, the child may not
    // allocate memory safely, as another thread could have held the allocator's lock.
    std::vector<char *> argv = cStrings(arguments);
    std::vector<char *> envp = cStrings(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl() took effect, and then no signal would come. A
        // changed parent id shows that, and the child ends itself.
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        // dup2() leaves close-on-exec off on the copy, so the output stays open across exec even
        // when `outputFd` itself has the flag.
        dup2(outputFd >= 0 ? outputFd : null, STDOUT_FILENO);
        dup2(errorFd >= 0 ? errorFd : null, STDERR_FILENO);
        // Drops inherited descriptors, which could otherwise hold a pipe open and keep its reader
        // from seeing the end.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        // The command is looked up in this process's PATH, not in the one in `envp`.
        execvpe(argv[0], argv.data(), envp.data());
        // Reached when exec fails. _exit() skips the exit handlers and stdio buffers copied from
        // the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    if (pid > 0)
        started().insert(pid);
    return pid;
}

void (*leftoverReporter)(const std::string &) = nullptr;
int leftoverCount = 0;

std::string &scratchPrefix()
{
    static std::string prefix = "cubiscope-";
    return prefix;
}

// A process as /proc shows it: its parent and whether it has ended but not been waited for.
struct ProcessState {
    pid_t parent = 0;
    bool zombie = false;
};

// False also when the process went away between being listed and being read. For "42 (a) b) S 7",
// the last parenthesis leads to state S and parent 7.
bool readState(pid_t pid, ProcessState &state)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return false;
    // "pid (name) S ppid ...": the name may hold spaces and parentheses.
    const std::size_t end = text.rfind(')');
    char code = 0;
    int parent = 0;
    if (end == std::string::npos ||
        std::sscanf(text.c_str() + end + 1, " %c %d", &code, &parent) != 2)
        return false;
    state.parent = parent;
    state.zombie = code == 'Z' || code == 'X';
    return true;
}

std::vector<pid_t> allProcesses()
{
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Process folders have all-digit names: "123" is taken, "self" is not.
        if (name.find_first_not_of("0123456789") == std::string::npos)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

// Compares whole entries, so a mark that merely begins the same does not match. False when the
// file cannot be read. The kernel shows the environment given at exec, so later changes by the
// process are generally not seen.
bool hasEntry(pid_t pid, const std::string &entry)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string e; std::getline(in, e, '\0');)
        if (e == entry)
            return true;
    return false;
}

std::string commandLine(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Arguments are separated by null bytes: "ls", "-l" comes out as "ls -l" with a space after
    // it.
    for (char &c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

// Waits for the ended children of this process that it adopted as orphans.
void reapOrphans()
{
    const pid_t self = getpid();
    for (const pid_t pid : allProcesses()) {
        ProcessState state;
        // Waiting for a registered child here would take its exit status away from
        // waitForProcess().
        if (readState(pid, state) && state.parent == self && state.zombie &&
            started().count(pid) == 0)
            waitpid(pid, nullptr, WNOHANG);
    }
}

} // namespace

// Replaced entries keep their place and new ones go to the end: A=1, B=2 with B=3, C=4 over them
// gives A=1, B=3, C=4. If `over` repeats a name, its last entry wins.
std::vector<std::string> withEntries(std::vector<std::string> base,
                                     const std::vector<std::string> &over)
{
    const auto name = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
    for (const std::string &entry : over) {
        const auto same = std::find_if(
            base.begin(), base.end(), [&](const std::string &e) { return name(e) == name(entry); });
        if (same == base.end())
            base.push_back(entry);
        else
            *same = entry;
    }
    return base;
}

pid_t startProcess(const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment, int outputFd, int errorFd)
{
    return spawn(arguments, currentEnvironment(environment), outputFd, errorFd);
}

pid_t waitForProcess(pid_t pid, int *status, int options)
{
    pid_t done;
    while ((done = waitpid(pid, status, options)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, a child that is still running gives 0 and stays registered.
    if (done == pid)
        started().erase(pid);
    return done;
}

void stopProcess(pid_t pid)
{
    // A failed start gives -1, and kill() with 0 or -1 would signal a whole process group or
    // nearly every process.
    if (pid <= 0)
        return;
    // Asked to end, and killed when it has not after a few seconds (a window manager may wait
    // for a message box that it started).
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // An error from the wait, such as for a child already waited for, also ends the loop.
    while (waitForProcess(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitForProcess(pid, nullptr);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

int runCommand(const std::vector<std::string> &arguments,
               const std::vector<std::string> &environment, std::string *output)
{
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawn(arguments, currentEnvironment(environment), output ? pipeFds[1] : -1);
    if (output) {
        // While this copy of the write end were open, the read below would never see the end of
        // the output.
        close(pipeFds[1]);
        char buffer[65536];
        ssize_t n;
        // Reads before waiting, since a child that fills the pipe would block and never end. The
        // end comes when the last holder closes the pipe, so a background process that inherited
        // it prolongs the loop.
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                output->append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
    }
    int status = 0;
    if (pid < 0 || waitForProcess(pid, &status) != pid)
        return -1;
    // A command killed by a signal gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void reportLeftover(const std::string &what) noexcept
{
    // Counted before the reporter is called, so one that throws still leaves its mark on the
    // count.
    ++leftoverCount;
    try {
        if (leftoverReporter)
            leftoverReporter(what);
        else
            std::fprintf(stderr, "left behind: %s\n", what.c_str());
    } catch (...) {
        std::fprintf(stderr, "left behind: %s\n", what.c_str());
    }
}

void setLeftoverReporter(void (*reporter)(const std::string &what))
{
    leftoverReporter = reporter;
}

int leftoversReported()
{
    return leftoverCount;
}

void setScratchPrefix(const std::string &prefix)
{
    scratchPrefix() = prefix;
}

Scratch::Scratch(const std::string &kind)
{
    // Orphans of what starts here become this process's children, which it can wait for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::string name = "/tmp/" + scratchPrefix() + kind + "-XXXXXX";
    // mkdtemp() fills in the X characters in place. On failure m_folder stays empty, and ending
    // the scratch then does nothing.
    if (mkdtemp(name.data()))
        m_folder = name;
}

std::string Scratch::mark() const
{
    return "CUBISCOPE_SCRATCH=" + m_folder;
}

pid_t Scratch::start(const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment) const
{
    // The mark is put over the caller's entries, so none of them can replace it.
    return startProcess(arguments, withEntries(environment, {mark()}));
}

int Scratch::run(const std::vector<std::string> &arguments,
                 const std::vector<std::string> &environment, std::string *output) const
{
    return runCommand(arguments, withEntries(environment, {mark()}), output);
}

// Lists the marked processes afresh every 20 ms, because they may start others meanwhile. A
// process first seen within 3 seconds gets one SIGTERM; after that each round sends SIGKILL, so
// one that appears at 4 seconds is killed unasked. Whatever remains after 10 seconds is reported.
void Scratch::endProcesses() noexcept
{
    if (m_folder.empty())
        return;
    try {
        const std::string entry = mark();
        const pid_t self = getpid();
        const auto begin = std::chrono::steady_clock::now();
        std::set<pid_t> asked;
        for (;;) {
            std::vector<pid_t> marked;
            for (const pid_t pid : allProcesses()) {
                ProcessState state;
                // Ended processes are left out, as signals do nothing to them and they would keep
                // the loop waiting. This process is left out in case it carries the mark itself.
                if (pid != self && readState(pid, state) && !state.zombie && hasEntry(pid, entry))
                    marked.push_back(pid);
            }
            reapOrphans();
            if (marked.empty())
                return;
            const auto waited = std::chrono::steady_clock::now() - begin;
            if (waited > 10s) {
                for (const pid_t pid : marked)
                    reportLeftover("process " + std::to_string(pid) + " (" + commandLine(pid) +
                                   ") of " + m_folder + " did not end");
                return;
            }
            // Asked to end once; killed when it has not after a few seconds.
            for (const pid_t pid : marked)
                if (waited > 3s)
                    kill(pid, SIGKILL);
                else if (asked.insert(pid).second)
                    kill(pid, SIGTERM);
            std::this_thread::sleep_for(20ms);
        }
    } catch (...) {
        reportLeftover("the processes of " + m_folder + " could not be listed");
    }
}

void Scratch::end() noexcept
{
    if (m_folder.empty())
        return;
    // The processes go first, since a running one could still create files in the folder during
    // its removal.
    endProcesses();
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
    // exists() is not called after a failed removal, so the message keeps the removal's own error.
    if (error || std::filesystem::exists(m_folder, error))
        reportLeftover("the folder " + m_folder + " (" + error.message() + ")");
    m_folder.clear();
}

} // namespace cubiscope::test
