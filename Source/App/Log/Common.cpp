#include "Log/Common.h"
#include "Log/UserFolders.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Aldmere::Common
{
std::string getCurrentTimeMilli()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Taken from the same clock reading as the seconds, so both parts describe one moment.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);

    std::tm local{};
    localtime_r(&seconds, &local);

    char text[40];
    const auto length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[48];
    // strftime returns 0 when its text does not fit and leaves the buffer unspecified; the
    // explicit length then prints none of it. Milliseconds are padded, so 7 becomes ".007".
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
    return UserFolders::places().log;
}

juce::File getOlderLogFile()
{
    const auto log = getLogFile();
    return log.getSiblingFile(log.getFileNameWithoutExtension() + ".old" + log.getFileExtension());
}

namespace
{
// The framework's logger seeks to the end and then writes, so two loggers of one file (the running
// one and a quit line's, or the application's and the command line's) overwrite each other's
// lines. Each line here is one write to a file opened for appending, which the kernel puts at the
// end whole. The file is opened for each line, so a log moved aside between two lines is simply
// started again.
class AppendingFileLogger final : public juce::FileLogger
{
public:
    AppendingFileLogger() : juce::FileLogger(Stompdeck::Log::getLogFile(), welcomeText, maxInitialSize) {}

    void logMessage(const juce::String& message) override
    {
        const std::string line = (message + juce::newLine).toStdString();
        const std::lock_guard lock(writing());
        const int file = ::open(getLogFile().getFullPathName().toRawUTF8(),
                                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0)
            return;
        for (std::size_t written = 0; written < line.size();)
        {
            const auto count = ::write(file, line.data() + written, line.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            written += static_cast<std::size_t>(count);
        }
        struct stat status
        {
        };
        const bool full = ::fstat(file, &status) == 0 && status.st_size > maxRunningSize;
        ::close(file);
        if (full)
            getLogFile().moveFileTo(getOlderLogFile());
    }

private:
    // Shared by every logger of the process: one rotation at a time, never during a line.
    static std::mutex& writing()
    {
        static std::mutex lock;
        return lock;
    }
};
} // namespace

juce::FileLogger* openLogger()
{
    // The first logger of the process moves what earlier versions left in the old places, before
    // it opens the file, and says so in it.
    static std::once_flag moved;
    juce::StringArray lines;
    std::call_once(moved, [&] { lines = UserFolders::moveFromOldPlaces(UserFolders::places()); });
    auto* logger = new AppendingFileLogger();
    for (const auto& line : lines)
        logger->logMessage(STOMPDECK_LOG_PREFIX_IN("openLogger") + line);
    return logger;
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
