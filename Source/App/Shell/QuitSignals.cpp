#include "Shell/QuitSignals.h"

#include "Log/Common.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 2> quitSignals{SIGTERM, SIGINT};

// The pipe's write end for the handler; lock-free, so reading it in a handler is safe.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe work here: one byte naming the signal into the pipe.
void onQuitSignal(int number)
{
    const int savedErrno = errno;
    const auto byte = static_cast<char>(number);
    if (const int fd = signalPipe.load(); fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

const char* nameOf(int number)
{
    return number == SIGTERM ? "SIGTERM" : "SIGINT";
}

class QuitSignalWatcher;
QuitSignalWatcher* watcher = nullptr; // made and deleted on the message thread

// Turns the pipe's bytes into quit requests: the message loop watches the pipe and calls back on
// the message thread. The framework deletes it after the application's shutdown, while the message
// loop still exists.
class QuitSignalWatcher : public juce::DeletedAtShutdown
{
public:
    QuitSignalWatcher()
    {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        // A full pipe already holds a request: the handler must never block.
        ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        signalPipe.store(fds[1]);
        juce::LinuxEventLoop::registerFdCallback(fds[0], [this](int fd) { readRequest(fd); });

        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < quitSignals.size(); ++i)
            ::sigaction(quitSignals[i], &action, &previous[i]);
        installed = true;
    }

    ~QuitSignalWatcher() override
    {
        if (installed)
            for (size_t i = 0; i < quitSignals.size(); ++i)
                ::sigaction(quitSignals[i], &previous[i], nullptr);
        if (fds[0] >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(fds[0]);
        // The pipe stays open: a handler that started before the restore may still write to it,
        // and the process is ending.
        signalPipe.store(-1);
        watcher = nullptr;
        if (received != 0)
            gLogToFile(STOMPDECK_LOG_PREFIX_IN("shutdown") + "shut down after " + nameOf(received) + ".");
    }

private:
    int fds[2] = {-1, -1};
    std::array<struct sigaction, quitSignals.size()> previous{};
    bool installed = false;
    int received = 0;

    void readRequest(int fd)
    {
        char byte = 0;
        if (::read(fd, &byte, 1) != 1)
            return;
        received = static_cast<unsigned char>(byte);
        gLogToFile(STOMPDECK_LOG_PREFIX_IN("systemRequestedQuit") + "received " + nameOf(received) +
                   ", quitting as the close button does.");
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    }
};

} // namespace

namespace Stompdeck::QuitSignals
{
void install()
{
    if (watcher == nullptr)
        watcher = new QuitSignalWatcher();
}
} // namespace Stompdeck::QuitSignals
