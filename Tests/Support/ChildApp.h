#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>
#include <vector>

// The real application binary, copied into a folder of its own with a devices folder beside it,
// started with its own HOME.
class ChildApp
{
public:
    explicit ChildApp(const juce::File& folder);
    ~ChildApp();

    juce::File getFolder() const { return folder; }
    juce::File getDevicesFolder() const { return folder.getChildFile("app/devices"); }
    juce::File getHome() const { return folder.getChildFile("home"); }
    juce::File getLogFile() const { return getHome().getChildFile(".local/state/Stompdeck/stompdeck.log"); }

    // Command-line arguments for the next start.
    std::vector<std::string> arguments;

    bool start();
    long getPid() const { return static_cast<long>(pid); }
    // Sends a signal to the running application, as a session logout or `kill` does.
    bool sendSignal(int signalNumber) const;
    // Exit status when the process ended within the time, -1 otherwise (it is then killed).
    int waitForExit(int timeoutMs);

private:
    juce::File folder;
    pid_t pid = -1;
};
