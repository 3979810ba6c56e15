#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <mutex>

// How much longer a sanitizer's build takes over the same work: a wait for something to happen
// allows for it, a fixed pause does not change.
#if defined(__SANITIZE_THREAD__)
inline constexpr int slowBuildFactor = 4;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int slowBuildFactor = 2;
#else
inline constexpr int slowBuildFactor = 1;
#endif

// Runs the message loop until the condition holds or the time is up; returns the condition.
inline bool pumpWithin(const std::function<bool()>& condition, int timeoutMs)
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

// A limit on a wait for an event only ends a run that has failed; a busy machine takes many times
// longer than an idle one, so no such wait gives up sooner than this.
inline constexpr int shortestFailureLimitMs = 60000;

// The one message pump of the tests: waits for the condition, the limit being only a failure's.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return pumpWithin(condition, std::max(timeoutMs, shortestFailureLimitMs) * slowBuildFactor);
}

inline void pumpFor(int ms)
{
    pumpWithin([] { return false; }, ms);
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
