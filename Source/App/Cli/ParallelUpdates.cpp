/*
 * Runs a child process per pedal, up to the allowed number at once, and merges what they print
 * into one report. Each child is this same program started again with its own arguments: its
 * standard output is collected whole as JSON, while its standard error is passed on line by line
 * as it comes. A single poll loop on the calling thread starts children, drains their pipes and
 * reaps a child once both its pipes have ended. Results and statuses are filed by job index, so
 * the report keeps the order of the jobs whichever child finishes first.
 */
#include "Cli/ParallelUpdates.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Stompdeck::Cli
{
namespace
{
struct Running
{
    // Place in the jobs array, kept because a child's position in the running list shifts as
    // others are erased.
    int index = -1;
    pid_t pid = -1;
    // Read ends of the child's two pipes; -1 once closed, which poll skips and the reaping loop
    // takes as ended.
    int out = -1;
    int err = -1;
    std::string outText;
    // Standard error text without its newline yet: a read may stop in the middle of a line, and
    // the rest comes with a later one.
    std::string errLine;
};

// The kernel's link to the running executable, so the children are the same program whatever PATH
// says. readlink adds no terminator, hence the explicit length; empty when it fails.
std::string programPath()
{
    char path[4096];
    const auto length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Entries in environment replace inherited variables of the same name. False when a pipe or the
// fork fails; a program that cannot be executed shows up later instead, as status 127.
bool start(Running& running, const std::string& program, const juce::StringArray& arguments,
           const std::map<std::string, std::string>& environment)
{
    int out[2], err[2];
    // Close-on-exec leaves the new program just the copies dup2 makes, which do not carry the
    // flag, and none of the read ends, its own or another pedal's.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0)
    {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    // All strings and arrays are built before the fork: another thread may hold the allocator's
    // lock at that moment, and in the child nobody would release it.
    std::vector<std::string> argv{program};
    for (const auto& argument : arguments)
        argv.push_back(argument.toStdString());
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text(*variable);
        if (environment.count(text.substr(0, text.find('='))) == 0)
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    // execve wants arrays of pointers ended by null. These point into the strings of argv and
    // variables, so neither vector may change from here on.
    std::vector<char*> argp, envp;
    for (auto& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // An empty standard input: a child that asks something reads the end of input instead of
        // competing for the terminal.
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its write ends by now; while one stayed open here, reading would never
    // reach the end of the pipe.
    running.pid = pid;
    running.out = out[0];
    running.err = err[0];
    return true;
}

// What a pedal's process printed as its result, or one made from its status when it printed none.
juce::var resultOf(const PortPair& pair, const std::string& out, int status)
{
    // One child handles one pedal, so its results count only when there is exactly one. Anything
    // else, including output that is no JSON, falls through to a result made from the error object
    // or the status.
    const auto json = juce::JSON::parse(juce::String::fromUTF8(out.data(), static_cast<int>(out.size())));
    if (const auto* results = json["results"].getArray(); results != nullptr && results->size() == 1)
        return results->getReference(0);
    auto result = Context::describe(pair);
    auto* object = result.getDynamicObject();
    object->setProperty("result", "failed");
    object->setProperty("exitCode", status);
    object->setProperty("message", json["error"].isObject()
                                       ? json["error"]["message"]
                                       : juce::var("its update process ended with status " +
                                                   juce::String(status) + " and no result"));
    object->setProperty("reason", json["error"].isObject() ? json["error"]["reason"] : juce::var("failed"));
    return result;
}

// The exit code, or 128 plus the signal's number as shells give it: a child ended by SIGKILL (9)
// yields 137.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : Exit::failed;
}
} // namespace

// resultOf depends on --json, and --yes is needed because the child's standard input is empty.
juce::StringArray jobArguments(const Context& context, const PortPair& pair, const juce::StringArray& words)
{
    juce::StringArray arguments(words);
    const auto& options = context.options;
    if (options.cloud)
        arguments.add("--cloud");
    if (options.allowOlder)
        arguments.add("--allow-older");
    if (options.verbose)
        arguments.add("-v");
    arguments.addArray({"--pedal", pair.identity.toString(), "--json", "--yes"});
    return arguments;
}

int runParallelUpdates(Context& context, const juce::Array<PedalJob>& jobs,
                       const juce::Array<juce::var>& skipped, const juce::String& skippedText)
{
    const auto program = programPath();
    std::vector<Running> running;
    juce::Array<juce::var> results;
    // Sized at once, so that a child finishing early can be filed at its own index.
    results.resize(jobs.size());
    std::vector<int> statuses(static_cast<size_t>(jobs.size()), Exit::ok);
    int next = 0;
    const auto idOf = [&](int index) { return jobs.getReference(index).pair.identity.toString(); };

    while (next < jobs.size() || !running.empty())
    {
        // Free places are filled first: with two allowed and three pedals, the third starts on the
        // turn after one of the others is reaped.
        while (next < jobs.size() && static_cast<int>(running.size()) < context.options.jobs)
        {
            Running job;
            job.index = next;
            const auto& pedal = jobs.getReference(next);
            std::map<std::string, std::string> environment;
            if (context.environment.jobEnvironment)
                context.environment.jobEnvironment(pedal.pair, next, environment);
            said() << "[" << idOf(next) << "] started" << std::endl;
            if (!start(job, program, pedal.arguments, environment))
                fail("cannot start the update process of " + idOf(next) + ": " +
                         juce::String(std::strerror(errno)),
                     Exit::failed);
            running.push_back(std::move(job));
            ++next;
        }
        // Rebuilt every turn in the order of running: child i has its output at 2i and its errors
        // at 2i + 1, and the reading below counts on that.
        std::vector<pollfd> fds;
        for (const auto& job : running)
        {
            fds.push_back({job.out, POLLIN, 0});
            fds.push_back({job.err, POLLIN, 0});
        }
        // An interrupting signal is no failure: revents are still 0, so nothing is read and the
        // loop goes round again.
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < running.size(); ++i)
        {
            auto& job = running[i];
            char buffer[4096];
            for (const int which : {0, 1})
            {
                auto& fd = which == 0 ? job.out : job.err;
                // A hang-up is read too, since text may still be in the pipe; a read of 0 marks
                // its end.
                if (fd < 0 ||
                    (fds[i * 2 + static_cast<size_t>(which)].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const auto got = ::read(fd, buffer, sizeof(buffer));
                if (got <= 0)
                {
                    if (got < 0 && errno == EINTR)
                        continue;
                    ::close(fd);
                    fd = -1;
                    continue;
                }
                if (which == 0)
                {
                    job.outText.append(buffer, static_cast<size_t>(got));
                    continue;
                }
                // Each line of a pedal's messages led by its id, so that the lines of several read apart.
                job.errLine.append(buffer, static_cast<size_t>(got));
                // One read may bring several lines or a part of one: "a\nb" prints a and keeps b.
                for (auto end = job.errLine.find('\n'); end != std::string::npos;
                     end = job.errLine.find('\n'))
                {
                    said() << "[" << idOf(job.index) << "] " << job.errLine.substr(0, end) << std::endl;
                    job.errLine.erase(0, end + 1);
                }
            }
        }
        for (auto it = running.begin(); it != running.end();)
        {
            if (it->out >= 0 || it->err >= 0)
            {
                ++it;
                continue;
            }
            // A last line that ended without a newline.
            if (!it->errLine.empty())
                said() << "[" << idOf(it->index) << "] " << it->errLine << std::endl;
            int waitStatus = 0;
            while (::waitpid(it->pid, &waitStatus, 0) < 0 && errno == EINTR)
            {
            }
            const auto status = statusOf(waitStatus);
            statuses[static_cast<size_t>(it->index)] = status;
            results.set(it->index, resultOf(jobs.getReference(it->index).pair, it->outText, status));
            it = running.erase(it);
        }
    }

    int status = Exit::ok;
    juce::String reason, message, text;
    for (int i = 0; i < jobs.size(); ++i)
    {
        const auto& result = results.getReference(i);
        const auto& pair = jobs.getReference(i).pair;
        const auto who = pair.input.name + " (" + idOf(i) + ")";
        if (statuses[static_cast<size_t>(i)] == Exit::ok)
            text << who << ": updated to " << result["versionAfter"].toString() << "\n";
        else
        {
            text << who << ": " << result["result"].toString() << "\n";
            // The first failure in job order, not in time, gives the command its status, reason
            // and message.
            if (status == Exit::ok)
            {
                status = statuses[static_cast<size_t>(i)];
                reason = result["reason"].toString();
                message = who + ": " + result["message"].toString();
            }
        }
    }
    text << skippedText;
    juce::var all(new juce::DynamicObject());
    all.getDynamicObject()->setProperty("results", results);
    if (!skipped.isEmpty())
        all.getDynamicObject()->setProperty("upToDate", skipped);
    if (status != Exit::ok)
        all = withError(all, status, reason, message);
    printResult(context.options, all, text);
    return status;
}
} // namespace Stompdeck::Cli
