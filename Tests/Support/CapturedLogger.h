#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// While it lives, the framework's current logger: keeps every line written from any thread.
class CapturedLogger : public juce::Logger
{
public:
    CapturedLogger() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }

    ~CapturedLogger() override
    {
        // Whoever replaced it in the meantime (the controller clears it on release) keeps theirs.
        if (juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger(previous);
    }

    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

    juce::StringArray linesContaining(const juce::String& text) const
    {
        juce::StringArray found;
        for (const auto& line : getLines())
            if (line.contains(text))
                found.add(line);
        return found;
    }

protected:
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        lines.add(message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE(CapturedLogger)
};
