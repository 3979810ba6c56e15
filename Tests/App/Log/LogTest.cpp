/*
 * Checks the log on the real file system: the form of its time stamps and prefixes, its path, the
 * banner that gLogToFile puts before a line, the trimming of an oversized file and the rollover to
 * one older file while running. Two routes lead to the same file: gLogToFile, and a FileLogger
 * from openLogger that is either called directly or set as JUCE's current logger. The fixture's
 * tests share that one path, so the fixture deletes both files around each test, and two runs at
 * once under one home folder would disturb each other.
 */
#include <gtest/gtest.h>

#include "Log/Common.h"

#include <atomic>
#include <regex>
#include <thread>

namespace
{
class LogFileTest : public ::testing::Test
{
protected:
    // The files outlive a run on disk, so leftovers would add to the banner count and the sizes
    // measured below.
    void SetUp() override
    {
        Stompdeck::Log::getLogFile().deleteFile();
        Stompdeck::Log::getOlderLogFile().deleteFile();
    }
    void TearDown() override
    {
        Stompdeck::Log::getLogFile().deleteFile();
        Stompdeck::Log::getOlderLogFile().deleteFile();
    }

    static juce::String readLog() { return Stompdeck::Log::getLogFile().loadFileAsString(); }
};

const juce::String stars = juce::String::repeatedString("*", 58);
} // namespace

TEST(LogTimeStamp, HasDateTimeAndThreeDigitMilliseconds)
{
    // The milliseconds need their leading zeros: 7 ms has to read .007, and a stamp that ends in
    // .7 does not match.
    const std::regex shape(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}$)");
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(std::regex_match(Aldmere::Common::getCurrentTimeMilli(), shape));
}

TEST(LogPrefix, JoinsFileLineFunctionTimeAndThread)
{
    const auto prefix =
        Aldmere::Common::makeLogPrefix("Source/App/Shell/Main.cpp", 42, "initialise").toStdString();
    // Time and thread number differ from run to run, so their shape alone is checked, while file,
    // line and function have to appear literally.
    const std::regex shape(
        R"(^Source/App/Shell/Main\.cpp-42-initialise-\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}-current threadID-\d+-$)");
    EXPECT_TRUE(std::regex_match(prefix, shape)) << prefix;
}

TEST_F(LogFileTest, LivesInTheUsersStateFolder)
{
    // The expected path is the default one, so this holds when XDG_STATE_HOME is unset or invalid
    // where the tests run.
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_EQ(Stompdeck::Log::getLogFile(), home.getChildFile(".local/state/Stompdeck/stompdeck.log"));
}

TEST_F(LogFileTest, EachCallWritesItsOwnBannerThenTheLine)
{
    gLogToFile("first problem");
    gLogToFile("second problem");

    const auto lines = juce::StringArray::fromLines(readLog());
    int banners = 0;
    // The message stands four lines below the stars, hence the bound. StringArray gives an empty
    // string for index -1, so stars on the very first line pass the check of the line above.
    for (int i = 0; i + 4 < lines.size(); ++i)
    {
        if (lines[i] == stars)
        {
            ++banners;
            EXPECT_EQ(lines[i - 1], "");
            EXPECT_EQ(lines[i + 1], "Stompdeck");
            EXPECT_TRUE(lines[i + 2].startsWith("Log started: "));
            EXPECT_EQ(lines[i + 4], banners == 1 ? "first problem" : "second problem");
        }
    }
    EXPECT_EQ(banners, 2);
    // fromLines drops the line endings, so CR LF is looked for in the raw text.
    EXPECT_TRUE(readLog().contains("first problem\r\n"));
}

TEST_F(LogFileTest, OversizedLogIsTrimmedAtALineBoundaryBeforeTheBanner)
{
    // Built in a stream: appending to a growing text copies it each time (a minute under a sanitizer).
    juce::MemoryOutputStream lines;
    // A line takes 16 + 6 + 23 + 2 = 47 bytes, so the loop stops after 6383 lines with 300001
    // bytes, more than twice the 131072 allowed below.
    for (int i = 0; lines.getDataSize() < 300000; ++i)
        lines << "old line number " << juce::String(i).paddedLeft('0', 6) << " with some padding text\r\n";
    const auto old = lines.toString();
    auto file = Stompdeck::Log::getLogFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText(old);

    gLogToFile("after trim");

    const auto log = readLog();
    const auto bannerAt = log.indexOf(stars);
    // An index of -1 would mean no banner, and 0 that nothing of the old log was kept.
    ASSERT_GT(bannerAt, 0);
    const auto kept = log.substring(0, bannerAt);
    EXPECT_LE(kept.getNumBytesAsUTF8(), 131072u);
    // What is kept starts on a line of its own and ends where the banner's empty line begins.
    const auto tail = kept.trimStart().dropLastCharacters(2);
    EXPECT_TRUE(tail.startsWith("old line number ")) << tail.substring(0, 40);
    // Being the end of the old text shows that the newest lines were kept, in order and without a
    // gap.
    EXPECT_TRUE(old.endsWith(tail));
    EXPECT_TRUE(log.trimEnd().endsWith("after trim"));
}

// A program that logs fast for hours keeps at most the log and one older one, each about
// maxRunningSize; the newest lines are in the log.
TEST_F(LogFileTest, WhileRunningTheLogStaysBoundedWithOneOlderFile)
{
    // This limit is shared by the whole process, so it is put back for later tests. At 16 KiB,
    // 2000 lines of about 100 bytes fill the log some twelve times.
    const auto saved = Stompdeck::Log::maxRunningSize;
    Stompdeck::Log::maxRunningSize = 16 * 1024;
    {
        // The block destroys the logger before the limit is restored and the sizes are read.
        std::unique_ptr<juce::FileLogger> logger(Stompdeck::Log::openLogger());
        const auto filler = juce::String::repeatedString("x", 90);
        for (int i = 0; i < 2000; ++i)
            logger->logMessage("line " + juce::String(i) + " " + filler);
    }
    Stompdeck::Log::maxRunningSize = saved;
    const auto log = Stompdeck::Log::getLogFile();
    const auto older = Stompdeck::Log::getOlderLogFile();
    // The 200 bytes leave room for the line that crosses the limit, which has at most 100
    // characters and its line ending.
    EXPECT_LE(log.getSize(), 16 * 1024 + 200);
    EXPECT_GT(older.getSize(), 16 * 1024);
    EXPECT_LE(older.getSize(), 16 * 1024 + 200);
    EXPECT_TRUE(readLog().contains("line 1999 x")) << "the newest line is in the log";
    EXPECT_FALSE(readLog().contains("line 0 x") || older.loadFileAsString().contains("line 0 x"));
    EXPECT_EQ(older.getFileName(), "stompdeck.old.log");
}

TEST_F(LogFileTest, UnwritableLogFolderIsSilentlyIgnored)
{
    auto folder = Stompdeck::Log::getLogFile().getParentDirectory();
    folder.deleteRecursively();
    ASSERT_TRUE(folder.getParentDirectory().createDirectory());
    ASSERT_TRUE(folder.replaceWithText("a file where the folder should be"));
    gLogToFile("goes nowhere");
    EXPECT_TRUE(folder.existsAsFile());
    // Left behind, this file would stop later tests from making the log folder, and TearDown
    // deletes just the logs inside it.
    folder.deleteFile();
}

// A start-up or quit line must not take the running logger away from the threads that use it:
// their lines would go to standard error instead of the file.
TEST_F(LogFileTest, StartUpLinesLeaveTheRunningLoggerInPlace)
{
    std::unique_ptr<juce::FileLogger> running(Stompdeck::Log::openLogger());
    juce::Logger::setCurrentLogger(running.get());

    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
                juce::Logger::writeToLog("from the cloud thread " + juce::String(i));
        });
    gLogToFile("received SIGTERM");
    stop.store(true);
    writer.join();

    EXPECT_EQ(juce::Logger::getCurrentLogger(), running.get());
    juce::Logger::writeToLog("after the quit line");
    // JUCE keeps a plain pointer to the current logger, so it is detached before the unique_ptr
    // destroys the object.
    juce::Logger::setCurrentLogger(nullptr);
    const auto log = readLog();
    EXPECT_TRUE(log.contains("received SIGTERM"));
    EXPECT_TRUE(log.contains("after the quit line"));
}

// Two loggers of one file, each on its thread (the running one and a quit line's): every line of
// both is in the file, whole.
TEST_F(LogFileTest, TwoLoggersWritingAtOnceLoseNoLine)
{
    std::unique_ptr<juce::FileLogger> first(Stompdeck::Log::openLogger());
    std::unique_ptr<juce::FileLogger> second(Stompdeck::Log::openLogger());
    constexpr int linesEach = 400;
    const auto write = [&](juce::FileLogger& logger, const char* name)
    {
        for (int i = 0; i < linesEach; ++i)
            logger.logMessage(juce::String(name) + " line " + juce::String(i) + " ends here");
    };
    std::thread a([&] { write(*first, "first"); });
    std::thread b([&] { write(*second, "second"); });
    a.join();
    b.join();

    const auto lines = juce::StringArray::fromLines(readLog());
    // A line torn or mixed with another lacks the right start or end and is not counted, so the
    // total falls short of 800.
    int whole = 0;
    for (const auto& line : lines)
        whole += (line.startsWith("first line ") || line.startsWith("second line ")) &&
                 line.endsWith(" ends here");
    EXPECT_EQ(whole, 2 * linesEach);
}
