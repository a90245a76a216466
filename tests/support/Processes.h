#pragma once

// The processes and folders of the end-to-end tests and of the tools that drive the program:
// commands run or started with extra environment entries, and a folder of a test's own whose
// processes, all of them, end before it is removed.

#include <string>
#include <sys/types.h>
#include <vector>

namespace cubiscope::test {

// Environment entries ("NAME=value"): those of `base` with those of `over` put over them, name
// by name.
std::vector<std::string> withEntries(std::vector<std::string> base,
                                     const std::vector<std::string> &over);

// Starts a command with extra environment entries; its process id. Its standard output goes to
// `outputFd` and its standard error to `errorFd`, each thrown away where it is -1. It ends when
// this process does, however this one ends.
pid_t startProcess(const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment = {}, int outputFd = -1,
                   int errorFd = -1);
// Waits for a process started so, as waitpid does.
pid_t waitForProcess(pid_t pid, int *status, int options = 0);
// Ends a process started so, killing it if it does not end when asked, and waits for it.
void stopProcess(pid_t pid);

// Runs a command, waiting for it; its exit status (-1 when it could not run).
int runCommand(const std::vector<std::string> &arguments,
               const std::vector<std::string> &environment = {}, std::string *output = nullptr);

// What a clean-up left behind: a process it could not end, a folder it could not remove. The
// end-to-end tests fail the test that left it (LeftoversFailTests.cpp); elsewhere it goes to
// standard error. Never throws.
void reportLeftover(const std::string &what) noexcept;
void setLeftoverReporter(void (*reporter)(const std::string &what));
// How many were reported in this process.
int leftoversReported();
// The start of the names of the scratch folders that this process makes, "cubiscope-" unless
// set otherwise, so that what one test run leaves can be told from another's.
void setScratchPrefix(const std::string &prefix);

// A folder of a test's own under /tmp, and the processes started for the test. Every process
// started with its environment() carries its mark, and so does whatever that process starts in
// turn unless it clears its environment: a session bus's services, a launcher's buses, a window
// manager's daemons. Orphans among them become children of the test's process, which reaps them.
// Ending the scratch ends every process with the mark, then removes the folder; what it cannot
// end or remove is reported as left behind.
class Scratch {
public:
    // /tmp/<prefix><kind>-XXXXXX; no folder (folder() empty) when it cannot be made.
    explicit Scratch(const std::string &kind);
    ~Scratch() { end(); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const std::string &folder() const { return m_folder; }
    // The environment entry that marks a process as this scratch's.
    std::string mark() const;
    // Starts a command with the mark and these entries; its process id.
    pid_t start(const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment = {}) const;
    // Runs a command with the mark and these entries, as runCommand does.
    int run(const std::vector<std::string> &arguments,
            const std::vector<std::string> &environment = {}, std::string *output = nullptr) const;

    // Ends every process with the mark: asks them to end, then kills those that do not.
    void endProcesses() noexcept;
    // Ends the processes and removes the folder. Once is enough: later calls do nothing.
    void end() noexcept;

private:
    std::string m_folder;
};

} // namespace cubiscope::test
