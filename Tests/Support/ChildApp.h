#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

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
    juce::File getLogFile() const { return getHome().getChildFile(".config/stompdeck.log"); }

    bool start();
    long getPid() const { return static_cast<long>(pid); }
    // Exit status when the process ended within the time, -1 otherwise (it is then killed).
    int waitForExit(int timeoutMs);

private:
    juce::File folder;
    pid_t pid = -1;
};
