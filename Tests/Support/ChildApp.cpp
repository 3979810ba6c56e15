#include "Support/ChildApp.h"
#include "Support/MessageLoop.h"

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

ChildApp::ChildApp(const juce::File& f) : folder(f)
{
    folder.getChildFile("app").createDirectory();
    getHome().createDirectory();
    juce::File(STOMPDECK_APP_BINARY).copyFileTo(folder.getChildFile("app/Stompdeck"));
    folder.getChildFile("app/Stompdeck").setExecutePermission(true);
}

ChildApp::~ChildApp()
{
    if (pid > 0)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

bool ChildApp::start()
{
    const auto binary = folder.getChildFile("app/Stompdeck").getFullPathName().toStdString();
    const auto home = getHome().getFullPathName().toStdString();
    // Built before the fork: the child of a threaded process may not allocate.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    // The pointers lead into the strings of arguments itself, and execv needs the closing null to
    // find the end.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test run that died
        ::setenv("HOME", home.c_str(), 1);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    return pid > 0;
}

bool ChildApp::sendSignal(int signalNumber) const
{
    return pid > 0 && ::kill(pid, signalNumber) == 0;
}

int ChildApp::waitForExit(int timeoutMs)
{
    // A sanitizer's build, and any build on a busy machine, shuts down more slowly: only a run
    // that fails waits as long as the limit.
    const auto deadline =
        juce::Time::getMillisecondCounter() +
        static_cast<juce::uint32>(std::max(timeoutMs, shortestFailureLimitMs) * slowBuildFactor);
    while (pid > 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        juce::Thread::sleep(20);
    }
    return -1;
}
