/*
 * Turns profiles into text that can be compared, builds a sample profile and gives tests a folder
 * of their own. A test takes describe() of a default profile, overlays the expected differences
 * with withChanges() and compares the result with describe() of the profile it loaded, so an
 * unexpected change in another member shows too. The ProfileFile fixture creates its folder before
 * a test and removes it afterwards; its helpers wrap loading, saving and listing there.
 */
#pragma once

// Helpers shared by the preset file tests.
#include "Catalogue/Profile.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace ProfileTesting
{
using Fields = std::map<std::string, std::string>;

inline std::string numberText(double value)
{
    // 17 significant digits tell any two doubles apart, so a loss of precision in a file shows:
    // 1234567 and 1234570 give different texts, while 0.5 stays "0.5".
    std::ostringstream out;
    out << std::setprecision(17) << value;
    return out.str();
}

inline std::string joined(const juce::StringArray& texts)
{
    return "[" + texts.joinIntoString("|").toStdString() + "]";
}

inline std::string joined(const juce::Array<int>& numbers)
{
    juce::StringArray texts;
    for (const int number : numbers)
        texts.add(juce::String(number));
    return "[" + texts.joinIntoString(",").toStdString() + "]";
}

inline std::string describe(const juce::OwnedArray<Profile::Command>& commands)
{
    std::string text;
    // One command reads name/type/[controls]/value, as in "tempo/RotarySlider/[14,46]/1234567",
    // and "; " stands between two of them.
    for (const auto* command : commands)
        text += (text.empty() ? "" : "; ") + command->name.toStdString() + "/" + command->type.toStdString() +
                "/" + joined(command->controlvalue) + "/" + numberText(command->value);
    return text;
}

// Every member as text, so a table row can name only what it changes and still check the rest.
inline Fields describe(const Profile& profile)
{
    return {{"devicename", profile.devicename.toStdString()},
            {"firmware", profile.firmware.toStdString()},
            {"software", profile.software.toStdString()},
            {"timestamp", profile.timestamp.toStdString()},
            {"protocol", std::to_string(profile.protocol)},
            {"deviceid", profile.deviceid.toStdString()},
            {"modelid", joined(profile.modelid)},
            {"commands", describe(profile.commands)},
            {"datas", describe(profile.datas)}};
}

inline Fields withChanges(Fields fields, const Fields& changes)
{
    // Works on its own copy, so one set of defaults serves all rows. A key that describe() does
    // not give would be added, which makes a misspelt one fail the comparison.
    for (const auto& [key, value] : changes)
        fields[key] = value;
    return fields;
}

inline juce::MemoryBlock bytesOf(const std::string& text)
{
    return juce::MemoryBlock(text.data(), text.size());
}

inline std::string contentsOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    // The marker keeps a missing or unreadable file apart from an empty one, which gives "".
    if (!file.loadFileAsData(bytes))
        return "<unreadable>";
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

inline juce::String utf8(const char* text)
{
    // A juce::String built straight from a char pointer expects plain ASCII, so texts with bytes
    // above 127 have to come through here.
    return juce::String(juce::CharPointer_UTF8(text));
}

// The caller must take ownership; the tests do so by adding the result to an OwnedArray.
inline Profile::Command* command(const juce::String& name, const juce::String& type,
                                 juce::Array<int> controls, double value)
{
    auto* result = new Profile::Command();
    result->name = name;
    result->type = type;
    result->controlvalue = std::move(controls);
    result->value = value;
    return result;
}

inline std::unique_ptr<Profile> kv20Profile()
{
    auto profile = std::make_unique<Profile>();
    profile->devicename = "KV-20";
    profile->firmware = "1.3.2";
    profile->software = "1.0.4";
    profile->timestamp = "1717430400";
    profile->deviceid = "3";
    profile->modelid = {"0x00", "0x01", "0x57"};
    // The values are chosen for the writer: two control numbers, none at all, a number with more
    // than six significant digits, a fraction and a small negative. The protocol keeps its
    // default.
    profile->commands.add(command("level", "RotarySlider", {7}, 100));
    profile->commands.add(command("tempo", "RotarySlider", {14, 46}, 1234567));
    profile->commands.add(command("sync", "Switch", {}, 0.5));
    profile->commands.add(command("swing", "VerticalSlider", {17}, -0.000125));
    return profile;
}

// A new empty folder per test.
class ProfileFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = uniqueTempFolder("profile");
        // A fatal failure in SetUp skips the test body, so no test runs without its folder.
        ASSERT_TRUE(folder.isDirectory());
    }

    void TearDown() override
    {
        // Write access comes back first, because entries of a folder without it cannot be deleted.
        folder.setReadOnly(false, true);
        folder.deleteRecursively();
    }

    juce::File write(const char* name, const std::string& bytes)
    {
        auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        return file;
    }

    std::unique_ptr<Profile> load(juce::File file)
    {
        return std::unique_ptr<Profile>(Profile::loadProfile(file));
    }

    bool save(Profile& profile, const juce::File& file)
    {
        auto path = file.getFullPathName();
        return profile.saveProfile(path);
    }

    // Every entry of the folder, hidden ones included, so a left-over temporary file shows.
    juce::StringArray entries() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                       juce::File::FollowSymlinks::no))
            names.add(entry.getFileName());
        // Listing order depends on the file system; sorting makes two listings comparable.
        names.sort(false);
        return names;
    }

    juce::File folder;
};
} // namespace ProfileTesting
