/*
 * Starts another program directly from a list of arguments, with no shell in between. start finds
 * the program and builds its argument and environment arrays first, then forks twice, so that the
 * program runs as a grandchild while the caller waits only for the short-lived child in the
 * middle. That child's exit code tells the caller whether the second fork worked.
 */
#include "Style/Launcher.h"

#include "Firmware/CloudSettings.h"

#include <cerrno>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Stompdeck::Launcher
{
namespace
{
// The program's path: as given when it has a slash, else the first executable of that name on PATH.
std::string findProgram(const juce::String& name)
{
    if (name.isEmpty() || name.containsChar('/'))
        return name.toStdString();
    juce::StringArray folders;
    folders.addTokens(juce::SystemStats::getEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin:/bin"), ":",
                      "");
    for (const auto& folder : folders)
    {
        // An empty entry in PATH stands for the current folder: "/usr/bin::/bin" also tries
        // "./name".
        const auto candidate = (folder.isEmpty() ? juce::String(".") : folder) + "/" + name;
        // Folders usually have the execute bit too, so access alone would accept a folder of that
        // name.
        if (::access(candidate.toRawUTF8(), X_OK) == 0 && !juce::File(candidate).isDirectory())
            return candidate.toStdString();
    }
    return {};
}

void closeInheritedDescriptors()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
#endif
    for (int fd = 3; fd < 4096; ++fd)
        ::close(fd);
}
} // namespace

bool isWithheld(const juce::String& name)
{
    // The prefix and the words match in any case, so "db_password" is withheld; makerUrlVariable
    // must match exactly.
    const auto upper = name.toUpperCase();
    return upper.startsWith("STOMPDECK_CLOUD_") || name == CloudSettings::makerUrlVariable ||
           upper.contains("SECRET") || upper.contains("PASSWORD") || upper.contains("PASSWD");
}

std::vector<std::string> childEnvironment(const char* const* environment)
{
    std::vector<std::string> kept;
    for (auto* entry = environment; entry != nullptr && *entry != nullptr; ++entry)
    {
        const juce::String text = juce::String::fromUTF8(*entry);
        if (!isWithheld(text.upToFirstOccurrenceOf("=", false, false)))
            kept.emplace_back(*entry);
    }
    return kept;
}

bool start(const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    const auto program = findProgram(arguments[0]);
    if (program.empty())
        return false;
    // Everything the child needs is made here: between fork and exec only async-signal-safe calls.
    std::vector<std::string> argumentTexts;
    for (const auto& argument : arguments)
        argumentTexts.push_back(argument.toStdString());
    auto environmentTexts = childEnvironment(environ);
    // These arrays point into the strings above, which must stay unchanged until execve; each
    // array ends with the null pointer that execve needs.
    std::vector<char*> argv, envp;
    for (auto& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (auto& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // The grandchild runs the program; its parent ends at once, so init reaps it.
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            closeInheritedDescriptors();
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal may interrupt the wait, which is then tried again.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace Stompdeck::Launcher
