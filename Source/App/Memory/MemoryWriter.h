#pragma once

#include "Log/Common.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Writes small files whole (through a synced temporary file renamed over the old one) on a thread
// of its own, so no caller waits for a disk. Writes of one file are gathered: a change waits up to
// gapMs for those that follow it, and one file is written at most once every gapMs; flush writes
// what waits at once. A folder that cannot be written is said once in the log, and the program
// goes on without it.
class MemoryWriter
{
public:
    // Writers given one refusal flag say it once among them.
    MemoryWriter(juce::File folder, Stompdeck::LogFunction log, int gapMs = 500,
                 std::shared_ptr<std::atomic<bool>> refusalSaid = std::make_shared<std::atomic<bool>>(false));
    ~MemoryWriter(); // writes what waits first

    // Replaces what waits for that file (a name in the folder) with text.
    void write(const juce::String& fileName, const juce::String& text);
    // Writes what waits without the gap; waits for it when wait is true.
    void flush(bool wait);

    const juce::File& getFolder() const { return folder; }
    // Whole writes done, for the tests.
    int getWriteCount() const { return writes.load(); }
    // Whether a write failed: nothing is remembered after the program goes.
    bool failed() const { return refused.load(); }

private:
    void run();

    const juce::File folder;
    const Stompdeck::LogFunction log;
    const std::chrono::milliseconds gap;
    std::mutex lock;
    std::condition_variable wake, done;
    struct Waiting
    {
        juce::String text;
        std::chrono::steady_clock::time_point due;
    };
    std::map<juce::String, Waiting> waiting;
    std::map<juce::String, std::chrono::steady_clock::time_point> lastWritten;
    bool flushing = false;
    bool stopping = false;
    int writing = 0;
    std::atomic<int> writes{0};
    std::atomic<bool> refused{false};
    std::shared_ptr<std::atomic<bool>> refusalSaid;
    std::thread thread;
};
