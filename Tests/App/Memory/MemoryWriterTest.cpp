#include <gtest/gtest.h>

#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
#include "Memory/ControlMemory.h"
#include "Memory/MemoryWriter.h"
#include "Support/LockedVector.h"
#include "Support/TempFolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

namespace
{
std::unique_ptr<Device> kv20()
{
    auto json =
        Device::parseJsonFile(juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/KV-20/config.json"));
    juce::File folder;
    return std::unique_ptr<Device>(Device::parse(json, folder));
}

struct Log
{
    std::shared_ptr<LockedVector<juce::String>> lines = std::make_shared<LockedVector<juce::String>>();
    Stompdeck::LogFunction function() const
    {
        return [lines = lines](const juce::String& line) { lines->push_back(line); };
    }
};
} // namespace

// A knob dragged through 200 steps for two seconds: the file is written once per half second at
// most, never once per step, and holds the last step once the page is left.
TEST(MemoryWriter, ADragIsWrittenAtMostOncePerHalfSecond)
{
    const auto model = kv20();
    const auto folder = uniqueTempFolder("memory");
    auto writer = std::make_shared<MemoryWriter>(folder, Log().function(), 500);
    ControlMemory memory(writer, {});
    memory.open(*model, "usb-9-1");
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < 200; ++step)
    {
        memory.remember("level", step % 128);
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the pace of a drag
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    const int during = writer->getWriteCount();
    EXPECT_LE(during, static_cast<int>(elapsed / 500)) << elapsed << " ms";
    memory.close();
    writer->flush(true);
    // The last value is on disk: written by the flush, or by a gap that ended just as the drag did.
    EXPECT_LE(writer->getWriteCount(), during + 1);
    const auto file = folder.getChildFile(PedalMemory::fileNameFor("KV-20", "usb-9-1"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    juce::String problem;
    const auto read = PedalMemory::read(bytes.getData(), bytes.getSize(), *model, "usb-9-1", problem);
    ASSERT_TRUE(read.has_value()) << problem;
    EXPECT_EQ(read->positions.at("level"), 199 % 128);
}

// No folder can be made where a file stands: the program goes on, and the log says it once.
TEST(MemoryWriter, AFolderThatCannotBeWrittenIsSaidOnceInTheLog)
{
    const auto blocker = uniqueTempFolder("memory").getChildFile("state");
    ASSERT_TRUE(blocker.replaceWithText("a file, not a folder"));
    Log log;
    {
        // The pedals' and the window's writers share the saying.
        const auto said = std::make_shared<std::atomic<bool>>(false);
        MemoryWriter writer(blocker.getChildFile("pedals"), log.function(), 0, said);
        MemoryWriter other(blocker, log.function(), 0, said);
        for (int i = 0; i < 5; ++i)
        {
            writer.write("a.json", "{}");
            writer.flush(true);
            other.write("b.json", "{}");
            other.flush(true);
        }
        EXPECT_TRUE(writer.failed());
        EXPECT_TRUE(other.failed());
        EXPECT_EQ(writer.getWriteCount() + other.getWriteCount(), 0);
    }
    const auto lines = log.lines->copy();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith("Nothing is remembered: " + blocker.getFullPathName())) << lines[0];
}

// Two applications writing one pedal's memory: the file is always one of them whole.
TEST(MemoryWriter, TwoWritersOfOneFileLeaveOneWholeFile)
{
    const auto folder = uniqueTempFolder("memory");
    MemoryWriter first(folder, {}, 0), second(folder, {}, 0);
    const juce::String a = "{\"from\": \"" + juce::String::repeatedString("a", 20000) + "\"}";
    const juce::String b = "{\"from\": \"b\"}";
    for (int i = 0; i < 50; ++i)
    {
        first.write("one.json", a);
        second.write("one.json", b);
    }
    first.flush(true);
    second.flush(true);
    const auto text = folder.getChildFile("one.json").loadFileAsString();
    EXPECT_TRUE(text == a || text == b) << text.substring(0, 40);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(),
              1)
        << "no temporary file is left";
}

// Killed at any moment while it writes, the file is the old memory or the new one, never a part.
TEST(MemoryWriter, AFileWrittenWhenTheProgramIsKilledIsWhole)
{
    const auto folder = uniqueTempFolder("memory");
    const auto file = folder.getChildFile("pedal.json");
    const juce::String texts[] = {"{\"n\": \"" + juce::String::repeatedString("x", 300000) + "\"}",
                                  "{\"n\": \"short\"}"};
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round)
    {
        file.deleteFile();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (int i = 0;; ++i)
                Stompdeck::Files::writeWhole(file, texts[i % 2]);
        }
        while (!file.existsAsFile())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000)); // any moment
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto text = file.loadFileAsString();
        ASSERT_TRUE(text == texts[0] || text == texts[1])
            << "round " << round << ": " << text.length() << " chars";
        EXPECT_FALSE(Stompdeck::Json::parse(text).isVoid());
    }
}
