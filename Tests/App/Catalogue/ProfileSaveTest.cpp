/*
 * Checks the bytes a profile is written as and what a save leaves on disk. It goes from single
 * lines through whole files to a round trip, where a saved profile is loaded again and compared
 * with the original after allowing for the known conversions. The remaining tests make a save
 * replace a file or fail, then look at the return value, the old contents and the folder listing,
 * since a failed save must change none of these files and leave no temporary one behind.
 */
#include "Catalogue/Profile.h"
#include "App/Catalogue/ProfileFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ProfileTesting;

namespace
{
// Caps the size of files the whole process can write while an object of this type lives, then puts
// the former limit and signal handler back. Keep its scope down to the one call under test, as
// other writes in the process meet the same cap.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return an error that the code under test can handle.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the previous values leaves the hard limit alone. Lowering that as well
        // would keep an ordinary user from raising the limit again in the destructor.
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        // The limit goes first: with the handler restored before it, a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(ProfileFile, EachLineFormHasItsExactBytes)
{
    using Write = std::function<void(std::shared_ptr<juce::FileOutputStream>)>;
    // JSON has no form for these values. The rows below expect 0 for NaN and 1.79769e+308 for
    // infinity, which is just under the largest double and so still reads back as a finite number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* name;
        Write write;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"text with comma", [](auto s) { Profile::writeNewLine(s, "name", juce::String("level"), true); },
         "\"name\":\"level\",\r\n"},
        {"text without comma", [](auto s) { Profile::writeNewLine(s, "name", juce::String(), false); },
         "\"name\":\"\"\r\n"},
        {"text with quote, backslash and control characters",
         [](auto s)
         { Profile::writeNewLine(s, "name", utf8("a\"b\\c/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9"), false); },
         "\"name\":\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9\"\r\n"},
        {"integer", [](auto s) { Profile::writeNewLine(s, "protocol", -3, true); }, "\"protocol\":-3,\r\n"},
        {"list of texts",
         [](auto s) {
             // Entries of a list are escaped like single texts, so the quote in the second one
             // gains a backslash.
             Profile::writeNewLine(s, "modelid", juce::StringArray{"0x00", "a\""}, true);
         },
         "\"modelid\": [\"0x00\",\"a\\\"\"],\r\n"},
        {"empty list of texts holds one empty text",
         [](auto s) { Profile::writeNewLine(s, "modelid", juce::StringArray(), false); },
         "\"modelid\": [\"\"]\r\n"},
        {"list of integers",
         [](auto s) {
             Profile::writeNewLine(s, "controlvalue", juce::Array<int>{14, 46}, true);
         },
         "\"controlvalue\": [14,46],\r\n"},
        {"empty list of integers holds 0",
         [](auto s) { Profile::writeNewLine(s, "controlvalue", juce::Array<int>(), false); },
         "\"controlvalue\": [0]\r\n"},
        {"whole double", [](auto s) { Profile::writeNewLine(s, "value", 127.0, false); },
         "\"value\":127\r\n"},
        {"half", [](auto s) { Profile::writeNewLine(s, "value", 0.5, true); }, "\"value\":0.5,\r\n"},
        {"six significant digits", [](auto s) { Profile::writeNewLine(s, "value", 1234567.0, false); },
         "\"value\":1.23457e+06\r\n"},
        {"small negative", [](auto s) { Profile::writeNewLine(s, "value", -1.0e-7, false); },
         "\"value\":-1e-07\r\n"},
        {"NaN reads back as 0", [=](auto s) { Profile::writeNewLine(s, "value", nan, false); },
         "\"value\":0\r\n"},
        {"infinity reads back as the largest double",
         [=](auto s) { Profile::writeNewLine(s, "value", inf, false); }, "\"value\":1.79769e+308\r\n"},
        {"minus infinity", [=](auto s) { Profile::writeNewLine(s, "value", -inf, false); },
         "\"value\":-1.79769e+308\r\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto file = folder.getChildFile("line.txt");
        // A FileOutputStream on an existing file continues at its end, so the previous row's line
        // would stay in front of this one.
        file.deleteFile();
        {
            // The stream is buffered. Its last owner goes at the end of this block, which flushes
            // and closes the file before the comparison reads it.
            auto stream = std::make_shared<juce::FileOutputStream>(file);
            ASSERT_TRUE(stream->openedOk());
            stream->setNewLineString("\r\n");
            row.write(stream);
        }
        EXPECT_EQ(contentsOf(file), row.expected);
    }
}

TEST_F(ProfileFile, SavedFileHasTheExactLinesWithCrLf)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<Profile>()> make;
        std::string expected;
    };
    // Exact bytes matter for the commas as well: the last command has none after its brace. In the
    // first row the sync command shows an empty control list written as [0], and tempo shows
    // 1234567 cut to six digits.
    const std::vector<Row> rows = {
        {"a model's preset", kv20Profile,
         "{\r\n"
         "\"devicename\":\"KV-20\",\r\n"
         "\"firmware\":\"1.3.2\",\r\n"
         "\"software\":\"1.0.4\",\r\n"
         "\"timestamp\":\"1717430400\",\r\n"
         "\"protocol\":0,\r\n"
         "\"deviceId\":\"3\",\r\n"
         "\"modelid\": [\"0x00\",\"0x01\",\"0x57\"],\r\n"
         "\"commands\": [\r\n"
         "{\r\n\"name\":\"level\",\r\n\"type\":\"RotarySlider\",\r\n\"controlvalue\": "
         "[7],\r\n\"value\":100\r\n},\r\n"
         "{\r\n\"name\":\"tempo\",\r\n\"type\":\"RotarySlider\",\r\n\"controlvalue\": [14,46],\r\n"
         "\"value\":1.23457e+06\r\n},\r\n"
         "{\r\n\"name\":\"sync\",\r\n\"type\":\"Switch\",\r\n\"controlvalue\": "
         "[0],\r\n\"value\":0.5\r\n},\r\n"
         "{\r\n\"name\":\"swing\",\r\n\"type\":\"VerticalSlider\",\r\n\"controlvalue\": [17],\r\n"
         "\"value\":-0.000125\r\n}\r\n"
         "]\r\n"
         "}\r\n"},
        {"no commands, no model identifiers, data never written",
         []
         {
             // The data entry has to be absent from the output, which ends right after the empty
             // commands list. The other lines show the defaults of a new profile.
             auto profile = std::make_unique<Profile>();
             profile->datas.add(command("engage", "", {102}, 127));
             return profile;
         },
         "{\r\n"
         "\"devicename\":\"\",\r\n"
         "\"firmware\":\"0\",\r\n"
         "\"software\":\"0\",\r\n"
         "\"timestamp\":\"0\",\r\n"
         "\"protocol\":0,\r\n"
         "\"deviceId\":\"0x00\",\r\n"
         "\"modelid\": [\"\"],\r\n"
         "\"commands\": [\r\n"
         "]\r\n"
         "}\r\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto file = folder.getChildFile("preset.json");
        auto profile = row.make();
        // Both rows save to the same path. The second text is much shorter, so remains of the
        // first would show.
        ASSERT_TRUE(save(*profile, file));
        EXPECT_EQ(contentsOf(file), row.expected);
    }
}

TEST_F(ProfileFile, SavedTextsAndValuesReadBackUnchanged)
{
    juce::String controls;
    // Starts at 1 because a zero character would end the string.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        controls += c;
    const juce::StringArray texts = {
        "quote \" and backslash \\ and slash /",
        controls,
        utf8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB8 \x7f"),
        "\\u0041 stays six characters",
        "",
    };
    auto profile = std::make_unique<Profile>();
    profile->devicename = texts[0];
    profile->firmware = texts[1];
    profile->software = texts[2];
    profile->timestamp = texts[3];
    profile->protocol = -7;
    profile->deviceid = "3";
    profile->modelid = texts;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The wrap-around puts each text once in a name and once in a type: command 0 pairs texts 0
    // and 1, command 4 pairs texts 4 and 0.
    for (int i = 0; i < texts.size(); ++i)
        profile->commands.add(command(texts[i], texts[(i + 1) % texts.size()], {i, 127}, 0));
    // These four follow the five commands of the loop, at indices 5 to 8. The corrections further
    // down address them as texts.size() plus an offset, so their order must stay.
    profile->commands.add(command("plain", "Switch", {}, 0.5));
    profile->commands.add(command("big", "RotarySlider", {7}, 1234567));
    profile->commands.add(command("negative", "RotarySlider", {8}, -4));
    profile->commands.add(command("nan", "RotarySlider", {9}, nan));

    const auto file = folder.getChildFile("round trip.json");
    ASSERT_TRUE(save(*profile, file));
    const auto again = load(file);
    ASSERT_NE(again, nullptr);

    ASSERT_EQ(again->commands.size(), profile->commands.size());
    profile->deviceid = "0x00"; // written as "deviceId", read from "deviceid"
    // From here the original is adjusted to what the file can hold. The empty list of "plain" was
    // written as [0], "big" came down to 1.23457e+06, which is 1234570, and "nan" became 0.
    profile->commands[texts.size()]->controlvalue = {0};
    profile->commands[texts.size() + 1]->value = 1234570;
    profile->commands[texts.size() + 3]->value = 0;
    EXPECT_EQ(describe(*again), describe(*profile));
}

TEST_F(ProfileFile, SavingReplacesTheTargetWithoutLeavingTemporaryFiles)
{
    const auto file = folder.getChildFile("preset.json");
    auto profile = kv20Profile();
    ASSERT_TRUE(save(*profile, file));
    const auto first = contentsOf(file);

    // Longer than the preset, so a save that wrote over the old bytes without cutting the file
    // would leave dots at the end.
    write("preset.json", "an older, longer file that must be replaced as a whole" + std::string(4096, '.'));
    ASSERT_TRUE(save(*profile, file));
    EXPECT_EQ(contentsOf(file), first);
    EXPECT_EQ(entries(), juce::StringArray{"preset.json"});
}

TEST_F(ProfileFile, FailedSaveReportsFalseAndLeavesEverythingAsItWas)
{
    const std::string old = "the previous preset\r\n";
    struct Row
    {
        const char* name;
        std::function<juce::String()> target;
    };
    // The targets are functions because some have to prepare the folder, and that must happen
    // inside the loop, before the listing is taken.
    const std::vector<Row> rows = {
        {"parent is a regular file",
         [&] { return folder.getChildFile("old.json/preset.json").getFullPathName(); }},
        {"parent is missing", [&] { return folder.getChildFile("missing/preset.json").getFullPathName(); }},
        {"target is a folder",
         [&]
         {
             folder.getChildFile("folder.json").createDirectory();
             return folder.getChildFile("folder.json").getFullPathName();
         }},
        {"relative path", [] { return juce::String("preset.json"); }},
        {"empty path", [] { return juce::String(); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        write("old.json", old);
        auto path = row.target();
        // Taken after target(), which may add folder.json itself. That folder stays for the later
        // rows, so a fixed list of names would not do.
        const auto before = entries();
        EXPECT_FALSE(kv20Profile()->saveProfile(path));
        EXPECT_EQ(contentsOf(folder.getChildFile("old.json")), old);
        EXPECT_EQ(entries(), before);
    }
}

TEST_F(ProfileFile, ShortWriteLikeAFullDiskKeepsThePreviousFile)
{
    // A file size limit cuts the write short the way a full disk does, and works for root too.
    const std::string old = "the previous preset\r\n";
    const auto file = write("preset.json", old);
    bool saved = true;
    {
        // The preset passes 64 bytes within its third property: the brace and two lines take 3 +
        // 23 + 21 = 47, and the software line would reach 68. The block ends before the checks, so
        // they run without the limit.
        const FileSizeLimit limit(64);
        saved = save(*kv20Profile(), file);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(contentsOf(file), old);
    EXPECT_EQ(entries(), juce::StringArray{"preset.json"});
}

TEST_F(ProfileFile, ReadOnlyFolderKeepsThePreviousFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const std::string old = "the previous preset\r\n";
    const auto file = write("preset.json", old);
    // Without write permission on the folder, no file can be created, renamed or removed in it.
    // The mode of preset.json itself is left alone, so writing straight into it would change the
    // old contents and be noticed.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    // A non-fatal check, so that the permissions below are restored even when it fails.
    EXPECT_FALSE(save(*kv20Profile(), file));
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ(contentsOf(file), old);
    EXPECT_EQ(entries(), juce::StringArray{"preset.json"});
}
