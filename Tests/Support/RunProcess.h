#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A program run to its end as a user runs it from a shell: its own environment changes, working
// folder and captured output.
struct ProcessResult
{
    // The exit status; 128 + the signal when a signal ended it; -1 when it did not end in time
    // (it is then killed).
    int status = -1;
    std::string out;
    std::string err;
};

struct ProcessRun
{
    std::vector<std::string> argv;
    // Variables to set; std::nullopt removes one. The rest of this process's environment is kept.
    std::map<std::string, std::optional<std::string>> environment;
    std::string workingFolder = "/";
    // argv[0] is looked up on the PATH of the new environment when it has no slash.
    bool searchPath = false;
    int timeoutMs = 20000;
};

ProcessResult runProcess(const ProcessRun& run);

// A tool found on the PATH, run from /.
inline ProcessResult runOnPath(std::vector<std::string> argv, int timeoutMs = 20000)
{
    ProcessRun command;
    command.argv = std::move(argv);
    command.searchPath = true;
    command.timeoutMs = timeoutMs;
    return runProcess(command);
}
