#include "Log/Common.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace Aldmere::Common
{
std::string getCurrentTimeMilli()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);

    std::tm local{};
    localtime_r(&seconds, &local);

    char text[40];
    const auto length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[48];
    std::snprintf(withMillis, sizeof(withMillis), "%.*s.%03d", static_cast<int>(length), text,
                  static_cast<int>(millis));
    return withMillis;
}

juce::String makeLogPrefix(const char* file, int line, const char* function)
{
    const auto threadId = static_cast<juce::int64>(
        reinterpret_cast<juce::pointer_sized_int>(juce::Thread::getCurrentThreadId()));
    juce::String prefix;
    prefix << file << "-" << line << "-" << function << "-" << getCurrentTimeMilli().c_str()
           << "-current threadID-" << threadId << "-";
    return prefix;
}
} // namespace Aldmere::Common

namespace Stompdeck::Log
{
juce::File getLogFile()
{
    return juce::FileLogger::getSystemLogFileFolder().getChildFile(".").getChildFile(fileName);
}

juce::File getOlderLogFile()
{
    const auto log = getLogFile();
    return log.getSiblingFile(log.getFileNameWithoutExtension() + ".old" + log.getFileExtension());
}

namespace
{
// The framework's file logger opens the file for each line, so a file moved aside between two
// lines is simply started again.
class BoundedLogger : public juce::FileLogger
{
public:
    BoundedLogger() : juce::FileLogger(Stompdeck::Log::getLogFile(), welcomeText, maxInitialSize) {}

    void logMessage(const juce::String& message) override
    {
        juce::FileLogger::logMessage(message);
        const std::lock_guard<std::mutex> guard(rotationLock());
        if (getLogFile().getSize() > maxRunningSize)
            getLogFile().moveFileTo(getOlderLogFile());
    }

private:
    // Shared by every logger of the process: one rotation at a time.
    static std::mutex& rotationLock()
    {
        static std::mutex lock;
        return lock;
    }
};
} // namespace

juce::FileLogger* openLogger()
{
    return new BoundedLogger();
}
} // namespace Stompdeck::Log

void gLogToFile(const juce::String& message)
{
    // Written through its own logger, never installed as the framework's current one: other
    // threads may be logging through that one, and swapping it under them loses their lines.
    std::unique_ptr<juce::FileLogger> logger(Stompdeck::Log::openLogger());
    if (logger != nullptr)
        logger->logMessage(message);
}
