/*
 * Runs a program in a child process under a time limit and returns its status and output. The
 * parent prepares the environment, arguments and output paths, then forks; the child redirects its
 * output, changes folder and executes the program. The parent polls for the end, kills the child
 * at the deadline and reads both output files afterwards.
 */
#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProcessResult runProcess(const ProcessRun& run)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        // Splits at the first equals sign, so "A=b=c" keeps "b=c" as the value of A.
        if (const auto equals = text.find('='); equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : run.environment)
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);

    // Files rather than pipes: a chatty program never blocks on a full pipe.
    const auto folder = uniqueTempFolder("process");
    const auto outPath = folder.getChildFile("out").getFullPathName().toStdString();
    const auto errPath = folder.getChildFile("err").getFullPathName().toStdString();

    // Built before the fork: the child of a threaded process may not allocate.
    std::vector<std::string> environmentText;
    for (const auto& [name, value] : variables)
        environmentText.push_back(name + "=" + value);
    // These pointers refer into environmentText, which must not grow or change from here on. The
    // closing null marks the end of the list for exec.
    std::vector<char*> envp;
    for (auto& text : environmentText)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    // A copy, because exec wants writable character pointers and run is const.
    auto arguments = run.argv;
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Status 126 means the output files or the working folder could not be set up, 127 that
        // the program could not be executed.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(run.workingFolder.c_str()) != 0)
            ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (run.searchPath)
        {
            // The PATH searched is the new environment's.
            environ = envp.data();
            ::execvp(argv[0], argv.data());
        }
        else
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    ProcessResult result;
    // A failed fork looks like a timeout to the caller: status -1, here with no output.
    if (pid < 0)
        return result;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(run.timeoutMs);
    int status = 0;
    bool ended = false;
    while (!ended && juce::Time::getMillisecondCounter() < deadline)
    {
        // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the
        // deadline.
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            juce::Thread::sleep(10);
    }
    // The second waitpid collects the killed child, so no zombie stays behind. Otherwise an exit
    // code of 3 is returned as 3, and an end by signal 11 as 139.
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    else
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read after a timeout too, so what a killed program had written is still returned.
    result.out = juce::File(outPath).loadFileAsString().toStdString();
    result.err = juce::File(errPath).loadFileAsString().toStdString();
    return result;
}
