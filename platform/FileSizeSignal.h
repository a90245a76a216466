#pragma once

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace cubiscope::writer {

// Holds back the signal for writing past the file size limit (SIGXFSZ) in this thread while it
// lives, so that such a write fails with EFBIG instead of ending the process; discard() takes back
// the signal that the failed write raised.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_signal, &m_previous);
    }
    ~FileSizeSignalHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    FileSizeSignalHeld(const FileSizeSignalHeld &) = delete;
    FileSizeSignalHeld &operator=(const FileSizeSignalHeld &) = delete;

    void discard()
    {
        const timespec now{};
        sigtimedwait(&m_signal, nullptr, &now);
    }

private:
    sigset_t m_signal{};
    sigset_t m_previous{};
};

} // namespace cubiscope::writer
