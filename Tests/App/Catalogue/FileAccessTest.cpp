// Every reader of a file the user or another program can put in place refuses what is not a
// regular file of a sensible size, at once; every writer leaves either the old file or the whole
// new one.
#include "Catalogue/FileAccess.h"

#include "Catalogue/Device.h"
#include "Catalogue/Profile.h"
#include "Firmware/ApplicationRelease.h"
#include "Firmware/CloudSettings.h"
#include "Firmware/KeptImage.h"
#include "Support/CapturedLogger.h"
#include "Support/JucePrinters.h"
#include "Support/SmallDisk.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Stompdeck::Files::ReadProblem;

juce::MemoryBlock bytesOf(size_t size, std::uint8_t fill)
{
    juce::MemoryBlock block(size);
    block.fillWith(fill);
    return block;
}

// What is in a folder, hidden entries included.
juce::StringArray entriesOf(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

// Runs the reading on a thread of its own: one that blocks on a pipe is a failure, not a hang.
template <typename Read> bool finishesPromptly(Read read, const juce::File& pipe)
{
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        return true;
    // Lets the blocked reader go, so the test can end.
    const int writer = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    done.wait();
    return false;
}
} // namespace

TEST(FileAccess, ReadsOnlyARegularFileWithinItsLimit)
{
    const auto folder = uniqueTempFolder("read");
    const auto small = folder.getChildFile("small");
    ASSERT_TRUE(small.replaceWithText("12345"));
    const auto pipe = folder.getChildFile("pipe");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = folder.getChildFile("huge");
    ASSERT_TRUE(huge.create().wasOk());
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), 1LL << 33), 0); // sparse: no disk used
    const struct
    {
        const char* name;
        juce::File file;
        juce::int64 limit;
        ReadProblem problem;
        const char* said;
    } rows[] = {
        {"a regular file", small, 5, ReadProblem::none, ""},
        {"one byte too many", small, 4, ReadProblem::tooLarge, "is larger than 4 bytes"},
        {"an empty path", juce::File(), 5, ReadProblem::missing, "does not exist"},
        {"nothing there", folder.getChildFile("none"), 5, ReadProblem::missing, "does not exist"},
        {"a folder", folder, 5, ReadProblem::notAFile, "is not a regular file"},
        {"a named pipe", pipe, 5, ReadProblem::notAFile, "is not a regular file"},
        {"/dev/zero", juce::File("/dev/zero"), 1 << 20, ReadProblem::notAFile, "is not a regular file"},
        {"8 GB", huge, 1 << 20, ReadProblem::tooLarge, "is larger than 1048576 bytes"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        juce::MemoryBlock bytes = bytesOf(3, 1);
        ReadProblem problem = ReadProblem::unreadable;
        ASSERT_TRUE(finishesPromptly(
            [&] { problem = Stompdeck::Files::readUpTo(row.file, row.limit, bytes); }, pipe));
        EXPECT_EQ(problem, row.problem);
        EXPECT_EQ(Stompdeck::Files::describe(problem, row.limit), juce::String(row.said));
        EXPECT_EQ(bytes.getSize(), row.problem == ReadProblem::none ? 5u : 0u);
    }
}

// Each kind of file the program reads, put in place as a pipe, as /dev/zero and as a file past its
// limit: each reader gives up at once, with its own words, and the program goes on.
TEST(FileAccess, EveryReaderRefusesPipesDevicesAndOversizedFiles)
{
    const struct
    {
        const char* kind;
        const char* name;
        juce::int64 limit;
        // Reads the file; says whether it was used.
        std::function<bool(const juce::File&)> read;
    } readers[] = {
        {"description", "config.json", Device::maxFileBytes,
         [](const juce::File& file) { return Device::readJsonFile(file).ok(); }},
        {"cloud settings", "cloud.json", CloudSettings::maxFileBytes,
         [](const juce::File& file)
         {
             return CloudSettings::load(file, [](const juce::String&) { return juce::String(); })
                 .clientSecret.isNotEmpty();
         }},
        {"preset", "preset.json", Profile::maxFileSize,
         [](juce::File file) { return std::unique_ptr<Profile>(Profile::loadProfile(file)) != nullptr; }},
        {"kept image record", "KV-20.json", KeptImage::maxRecordBytes,
         [](const juce::File& file)
         {
             KeptImage kept(file.getParentDirectory());
             KeptImage::Found found;
             return kept.find("KV-20", found) == KeptImage::Look::found;
         }},
    };
    for (const auto& reader : readers)
        for (const auto* form : {"pipe", "/dev/zero", "oversized"})
        {
            SCOPED_TRACE(juce::String(reader.kind) + " as " + form);
            const auto folder = uniqueTempFolder("special");
            const auto file = folder.getChildFile(reader.name);
            if (juce::String(form) == "pipe")
                ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
            else if (juce::String(form) == "/dev/zero")
                ASSERT_EQ(::symlink("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
            else
            {
                // Valid JSON, with a secret, one byte past the limit: only the size can refuse it.
                const std::string head = R"({"clientSecret": "ab")";
                juce::MemoryBlock big = bytesOf(static_cast<size_t>(reader.limit) + 1, ' ');
                big.copyFrom(head.data(), 0, head.size());
                static_cast<char*>(big.getData())[big.getSize() - 1] = '}';
                ASSERT_TRUE(file.replaceWithData(big.getData(), big.getSize()));
            }
            CapturedLogger log;
            bool used = true;
            ASSERT_TRUE(finishesPromptly([&] { used = reader.read(file); }, file));
            EXPECT_FALSE(used);
        }
}

TEST(FileAccess, AFailedReadIsLoggedOrSaid)
{
    const auto folder = uniqueTempFolder("said");
    const auto config = folder.getChildFile("config.json");
    ASSERT_EQ(::mkfifo(config.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(Device::readJsonFile(config).describe(), juce::String("is not a regular file"));

    const auto cloud = folder.getChildFile("cloud.json");
    ASSERT_EQ(::mkfifo(cloud.getFullPathName().toRawUTF8(), 0600), 0);
    CapturedLogger log;
    const auto settings = CloudSettings::load(cloud, [](const juce::String&) { return juce::String(); });
    EXPECT_EQ(settings.baseUrl, juce::String(CloudSettings::defaultBaseUrl));
    EXPECT_EQ(log.linesContaining(cloud.getFullPathName() + " is not a regular file: not used.").size(), 1);

    // A missing settings file is the usual case and says nothing.
    CloudSettings::load(folder.getChildFile("none.json"), [](const juce::String&) { return juce::String(); });
    EXPECT_EQ(log.getLines().size(), 1);
}

TEST(FileAccess, WritesTheWholeFileOrLeavesTheOldOne)
{
    const auto folder = uniqueTempFolder("write");
    const auto target = folder.getChildFile("file.bin");
    const auto data = bytesOf(300000, 0x5a);
    EXPECT_EQ(Stompdeck::Files::writeWhole(target, data.getData(), data.getSize()), juce::String());
    juce::MemoryBlock read;
    ASSERT_TRUE(target.loadFileAsData(read));
    EXPECT_EQ(read, data);
    EXPECT_EQ(entriesOf(folder), juce::StringArray{"file.bin"});

    // Asked to stop part way: the old file stays, nothing is left beside it.
    int asked = 0;
    EXPECT_EQ(Stompdeck::Files::writeWhole(target, "x", 1, [&] { return ++asked > 0; }),
              juce::String("stopped"));
    read.reset();
    ASSERT_TRUE(target.loadFileAsData(read));
    EXPECT_EQ(read, data);
    EXPECT_EQ(entriesOf(folder), juce::StringArray{"file.bin"});

    EXPECT_EQ(Stompdeck::Files::writeWhole(folder.getChildFile("none").getChildFile("f"), "x", 1),
              folder.getChildFile("none").getFullPathName() + " is not a folder");
}

// A full disk: every writer says so, the old file stays whole and no part of the new one is left.
TEST(FileAccess, AFullDiskLeavesTheOldFileAndIsSaid)
{
    SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const auto& folder = disk.folder;
    const auto old = folder.getChildFile("old.bin");
    ASSERT_EQ(Stompdeck::Files::writeWhole(old, "the old one", 11), juce::String());
    const auto big = bytesOf(100 * 1024, 0x11);

    EXPECT_EQ(Stompdeck::Files::writeWhole(old, big.getData(), big.getSize()),
              juce::String("No space left on device"));
    EXPECT_EQ(old.loadFileAsString(), juce::String("the old one"));

    juce::String why;
    EXPECT_FALSE(
        Stompdeck::ApplicationRelease::saveAtomically(&big, folder.getChildFile("installer.tar.gz"), &why));
    EXPECT_EQ(why, juce::String("No space left on device"));

    CapturedLogger log;
    KeptImage kept(folder);
    EXPECT_FALSE(kept.keep("KV-20", big, "KV-20-1.5.0.syx"));
    EXPECT_EQ(log.linesContaining(folder.getChildFile("KV-20.syx").getFullPathName() +
                                  " could not be written: No space left on device")
                  .size(),
              1)
        << log.getLines().joinIntoString("\n");
    KeptImage::Found found;
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none);
    EXPECT_EQ(entriesOf(folder), juce::StringArray{"old.bin"});
}
