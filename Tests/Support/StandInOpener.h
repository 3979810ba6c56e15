#pragma once

#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// A stand-in xdg-open first on PATH that records, for each start, its arguments and its
// environment; and, while it lives, cloud credentials and another secret in this process's
// environment, so a test can see that none reaches the started program.
class StandInOpener
{
public:
    struct Start
    {
        juce::StringArray arguments;
        juce::StringArray environment; // "NAME=value" lines
    };

    static constexpr const char* secret = "5ec2e75ec2e75ec2e7";

    StandInOpener()
    {
        const auto script = bin.getChildFile("xdg-open");
        // The record folder is written into the script: nothing of it comes through the environment.
        script.replaceWithText(
            "#!/bin/sh\nn=\"" + records.getFullPathName() +
                "/$$\"\nprintf '%s\\0' \"$@\" > \"$n.args\"\nenv > \"$n.env\"\n: > \"$n.done\"\n",
            false, false, "\n");
        script.setExecutePermission(true);
        for (const auto* name : variables)
            saved.add(juce::SystemStats::getEnvironmentVariable(name, "\x01"));
        setenv("PATH", (bin.getFullPathName() + ":" + saved[0]).toRawUTF8(), 1);
        setenv("STOMPDECK_CLOUD_CLIENT_SECRET", secret, 1);
        setenv("STOMPDECK_CLOUD_CLIENT_ID", "d2c90e4b-7f36-4c0a-9e52-b8170f6ac3e9", 1);
        setenv("MY_SERVICE_PASSWORD", secret, 1);
    }

    ~StandInOpener()
    {
        for (int i = 0; i < saved.size(); ++i)
            if (saved[i] == "\x01")
                unsetenv(variables[i]);
            else
                setenv(variables[i], saved[i].toRawUTF8(), 1);
    }

    // Waits (up to a generous limit, a failure limit only) until count starts have finished recording.
    std::vector<Start> waitForStarts(int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (records.getNumberOfChildFiles(juce::File::findFiles, "*.done") < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<Start> starts;
        for (const auto& done : records.findChildFiles(juce::File::findFiles, false, "*.done"))
        {
            Start start;
            juce::MemoryBlock bytes;
            done.withFileExtension("args").loadFileAsData(bytes);
            const auto* text = static_cast<const char*>(bytes.getData());
            for (size_t begin = 0, i = 0; i < bytes.getSize(); ++i)
                if (text[i] == '\0')
                {
                    start.arguments.add(juce::String::fromUTF8(text + begin, static_cast<int>(i - begin)));
                    begin = i + 1;
                }
            start.environment.addLines(done.withFileExtension("env").loadFileAsString());
            starts.push_back(start);
        }
        return starts;
    }

private:
    static constexpr const char* variables[] = {"PATH", "STOMPDECK_CLOUD_CLIENT_SECRET",
                                                "STOMPDECK_CLOUD_CLIENT_ID", "MY_SERVICE_PASSWORD"};
    juce::File bin = uniqueTempFolder("stand-in-bin");
    juce::File records = uniqueTempFolder("stand-in-records");
    juce::StringArray saved;
};
