#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

// Runs the message loop until the condition holds or the time is up; returns the condition. The
// one message pump of the tests: network round trips need the generous default.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// Collects log lines from any thread.
class LogRecorder
{
public:
    std::function<void(const juce::String&)> function()
    {
        return [this](const juce::String& line)
        {
            std::lock_guard<std::mutex> guard(lock);
            lines.add(line);
        };
    }
    juce::StringArray get() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
    int count(const juce::String& text) const
    {
        int n = 0;
        for (const auto& line : get())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex lock;
    juce::StringArray lines;
};
