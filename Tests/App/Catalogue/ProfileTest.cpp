/*
 * Checks how profiles are read, which files are refused and how a new profile is made for export.
 * The first tests hand JSON to the parser directly; the next ones go through files, so that size,
 * file type, encoding and nesting count as well. A refusal is a null result, and the returned
 * pointers go into unique_ptr. The last test ties reading to writing: it loads the shipped
 * presets, saves them again and compares bytes.
 */
#include "Catalogue/Device.h"
#include "Catalogue/Profile.h"
#include "Catalogue/StompdeckConstants.h"
#include "App/Catalogue/ProfileFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ProfileTesting;

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ProfileParse, KeysFollowTheirDefaultsAndConversions)
{
    // The baseline for all rows: a row lists what its JSON changes, and the other members must
    // still equal a new profile's.
    const Fields defaults = describe(Profile());
    struct Row
    {
        const char* name;
        std::string json;
        Fields changes;
    };
    // Conversions are lenient: a number is read from the front of a text up to the first character
    // that does not fit. So "0x07" gives 0, "12.5xyz" gives 12.5 and " -3abc" gives -3. Entries of
    // the commands array that are no object still count, each as a command with empty members.
    const std::vector<Row> rows = {
        {"empty object gives every default", "{}", {}},
        {"texts, protocol and model identifiers as written",
         R"({"devicename":"KV-20","firmware":"1.3.2","software":"1.0.4","timestamp":"1717430400",)"
         R"("protocol":2,"deviceid":"3","modelid":["0x00","0x01","0x57"]})",
         {{"devicename", "KV-20"},
          {"firmware", "1.3.2"},
          {"software", "1.0.4"},
          {"timestamp", "1717430400"},
          {"protocol", "2"},
          {"deviceid", "3"},
          {"modelid", "[0x00|0x01|0x57]"}}},
        {"the written key deviceId is not the read key deviceid", R"({"deviceId":"3"})", {}},
        {"texts from numbers, booleans and null",
         R"({"devicename":7,"firmware":true,"software":null,"timestamp":1717430400})",
         {{"devicename", "7"}, {"firmware", "1"}, {"software", ""}, {"timestamp", "1717430400"}}},
        {"protocol from a text takes its leading number", R"({"protocol":" -3abc"})", {{"protocol", "-3"}}},
        {"protocol from a double is truncated", R"({"protocol":2.9})", {{"protocol", "2"}}},
        {"model identifiers of any kind become texts",
         R"({"modelid":["0x2A",16,false]})",
         {{"modelid", "[0x2A|16|0]"}}},
        {"model identifiers that are no array are ignored", R"({"modelid":"0x2A"})", {}},
        {"commands keep order, types and control numbers",
         R"({"commands":[{"name":"level","type":"RotarySlider","controlvalue":[7],"value":100},)"
         R"({"name":"tempo","type":"RotarySlider","controlvalue":[14,46],"value":0.5}]})",
         {{"commands", "level/RotarySlider/[7]/100; tempo/RotarySlider/[14,46]/0.5"}}},
        {"command values and control numbers follow the number conversions",
         R"({"commands":[{"name":"a","controlvalue":["0x07","46",7.9,true],"value":"12.5xyz"},)"
         R"({"name":"b","controlvalue":"7","value":true}]})",
         {{"commands", "a//[0,46,7,1]/12.5; b//[]/1"}}},
        {"command entries that are no object give empty commands",
         R"({"commands":[{},5,"x"]})",
         {{"commands", "//[]/0; //[]/0; //[]/0"}}},
        {"data entries never read a type",
         R"({"datas":[{"name":"engage","type":"Switch","controlvalue":[102],"value":127}]})",
         {{"datas", "engage//[102]/127"}}},
        {"commands and data that are no array are ignored", R"({"commands":{"name":"x"},"datas":"y"})", {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<Profile> profile(Profile::parseBytes(bytesOf(row.json)));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(describe(*profile), withChanges(defaults, row.changes));
    }
}

TEST(ProfileParse, OnlyAJsonObjectIsAProfile)
{
    std::vector<std::pair<const char*, juce::var>> rows = {
        {"void", juce::var()},
        {"undefined", juce::var::undefined()},
        {"array", juce::var(juce::Array<juce::var>{juce::var(1)})},
        {"number", juce::var(42)},
        {"text", juce::var("KV-20")},
        {"boolean", juce::var(true)},
    };
    for (auto& [name, json] : rows)
    {
        SCOPED_TRACE(name);
        // Held in a unique_ptr so that a profile returned by mistake is freed when the check
        // fails.
        EXPECT_EQ(std::unique_ptr<Profile>(Profile::parse(json)), nullptr);
    }
    // The var takes a counted reference to the new object and frees it. Even without properties it
    // is an object, which is all that parse asks for here.
    juce::var object(new juce::DynamicObject());
    EXPECT_NE(std::unique_ptr<Profile>(Profile::parse(object)), nullptr);
}

TEST_F(ProfileFile, UntrustedFilesThatAreNoPresetAreRefused)
{
    // Valid JSON on its own, so in the oversized row the size alone can be the reason for refusal.
    // It has 22 bytes, and the blanks bring the file to maxFileSize + 1.
    const std::string padded = R"({"devicename":"KV-20"})";
    struct Row
    {
        const char* name;
        std::function<juce::File()> make;
    };
    // The rows on encoding are well-formed JSON apart from the bytes inside the text, so they pass
    // only if the bytes themselves are checked. The "not JSON" row merely lacks its closing brace.
    const std::vector<Row> rows = {
        {"missing", [&] { return folder.getChildFile("missing.json"); }},
        {"a folder",
         [&]
         {
             const auto sub = folder.getChildFile("sub.json");
             EXPECT_TRUE(sub.createDirectory());
             return sub;
         }},
        {"a named pipe",
         [&]
         {
             // Opening a pipe for reading normally waits for a writer, and none comes here. A
             // loader that opened it like a regular file would hang the test.
             const auto pipe = folder.getChildFile("pipe.json");
             EXPECT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
             return pipe;
         }},
        {"empty", [&] { return write("empty.json", ""); }},
        {"blanks only", [&] { return write("blank.json", " \r\n\t"); }},
        {"one byte over 1 MiB", [&]
         { return write("huge.json", padded + std::string(Profile::maxFileSize + 1 - padded.size(), ' ')); }},
        {"arrays nested 100000 deep",
         [&]
         {
             // About 200 kB, well below the size limit, so the depth must be what stops it. A
             // parser that calls itself for each level could run out of stack.
             return write("deep.json",
                          R"({"commands":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
         }},
        {"objects nested 100000 deep",
         [&]
         {
             // Five bytes open a level and one closes it, which makes 600001 bytes in all and
             // again stays under 1 MiB.
             std::string text;
             for (int i = 0; i < 100000; ++i)
                 text += R"({"a":)";
             return write("deep-objects.json", text + "1" + std::string(100000, '}'));
         }},
        {"a lone continuation byte", [&] { return write("u1.json", "{\"devicename\":\"KV\x80-20\"}"); }},
        {"an overlong slash", [&] { return write("u2.json", "{\"devicename\":\"\xC0\xAF\"}"); }},
        {"an encoded surrogate", [&] { return write("u3.json", "{\"devicename\":\"\xED\xA0\x80\"}"); }},
        {"a code point above U+10FFFF",
         [&] { return write("u4.json", "{\"devicename\":\"\xF4\x90\x80\x80\"}"); }},
        {"a sequence cut short", [&] { return write("u5.json", "{\"devicename\":\"\xE6\x97\"}"); }},
        {"a Latin-1 text", [&] { return write("u6.json", "{\"devicename\":\"Gr\xFCn\"}"); }},
        {"not JSON", [&] { return write("broken.json", R"({"devicename":"KV-20")"); }},
        {"an array", [&] { return write("array.json", R"([{"devicename":"KV-20"}])"); }},
        {"a number", [&] { return write("number.json", "42"); }},
        {"a text", [&] { return write("text.json", R"("KV-20")"); }},
        {"null", [&] { return write("null.json", "null"); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(load(row.make()), nullptr);
    }
}

TEST_F(ProfileFile, FilesAtTheLimitsOfWhatIsAcceptedLoad)
{
    // The counterpart to the oversized file above: filled with blanks to exactly maxFileSize, it
    // must load, which makes the limit inclusive.
    const std::string object = R"({"devicename":"KV-20"})";
    struct Row
    {
        const char* name;
        std::string bytes;
        const char* devicename;
    };
    // The last row is not strict JSON, which forbids raw control characters in texts, but such
    // files must remain loadable.
    const std::vector<Row> rows = {
        {"exactly 1 MiB", object + std::string(Profile::maxFileSize - object.size(), ' '), "KV-20"},
        {"a byte-order mark", "\xEF\xBB\xBF" + object, "KV-20"},
        {"UTF-8 of every length", "{\"devicename\":\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB8\"}",
         "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB8"},
        {"escaped texts", R"({"devicename":"a\"b\\c\u00e9\n"})", "a\"b\\c\xC3\xA9\n"},
        {"raw control characters, as written before texts were escaped", "{\"devicename\":\"a\tb\nc\"}",
         "a\tb\nc"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The rows share one file name; write() replaces the whole contents, so nothing carries
        // over.
        const auto profile = load(write("limit.json", row.bytes));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->devicename, utf8(row.devicename));
    }
}

TEST(ProfileExport, NewProfileTakesTheModelsIdentityAndTheApplicationsVersion)
{
    auto json = Device::parseJsonText(
        bytesOf(R"({"devicename":"KV-20","deviceid":"3","protocol":1,"modelid":["0x00","0x01","0x57"]})"));
    // An empty File: this device comes from memory and has no folder on disk.
    juce::File none;
    const std::unique_ptr<Device> device(Device::parse(json, none));
    ASSERT_NE(device, nullptr);

    // The time is in milliseconds and the profile stores whole seconds. The 999 at the end shows
    // that the rest is cut off, as rounding would give 1717430401.
    const auto profile = Profile::createForExport(*device, juce::Time(1717430400999));
    // Not all of the model is taken over: its protocol is 1, yet the profile keeps 0. The firmware
    // is an empty text here, unlike the "0" of a default profile.
    const Fields expected =
        withChanges(describe(Profile()), {{"devicename", "KV-20"},
                                          {"deviceid", "3"},
                                          {"modelid", "[0x00|0x01|0x57]"},
                                          {"protocol", "0"},
                                          {"software", Stompdeck::appVersion.toStdString()},
                                          {"timestamp", "1717430400"},
                                          {"firmware", ""}});
    EXPECT_EQ(describe(*profile), expected);
    // Pins the version itself, so this line has to change together with appVersion.
    EXPECT_EQ(Stompdeck::appVersion, "1.0.4");
}

// ---------------------------------------------------------------------------------------------
// Shipped presets

TEST_F(ProfileFile, ShippedPresetsLoadAndTheWriterReproducesThem)
{
    const juce::File devices = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    // Counts the presets compared, because with an empty or misplaced devices folder the loops
    // would pass without checking anything.
    int checked = 0;
    for (const auto& model : devices.findChildFiles(juce::File::findDirectories, false))
    {
        auto descriptionJson = Device::parseJsonFile(model.getChildFile("config.json"));
        auto modelFolder = model;
        const std::unique_ptr<Device> device(Device::parse(descriptionJson, modelFolder));
        // Any folder directly below devices must therefore hold a description that parses as a
        // model.
        ASSERT_NE(device, nullptr);
        for (auto file : model.getChildFile("presets").findChildFiles(juce::File::findFiles, false, "*.json"))
        {
            SCOPED_TRACE(file.getFullPathName().toStdString());
            const auto profile = load(file);
            ASSERT_NE(profile, nullptr);
            EXPECT_TRUE(profile->devicename.equalsIgnoreCase(device->devicename));
            EXPECT_FALSE(profile->commands.isEmpty());

            // The shipped files are in the writer's own format: rewriting one gives the same bytes
            // up to the data entries, which are never written.
            const auto original = contentsOf(file);
            // The writer uses the key deviceId but the reader looks for deviceid, so the loaded
            // profile has the default. Without the value from the raw JSON, the rewritten line
            // would differ for files with another identifier.
            profile->deviceid = Device::parseJsonFile(file)["deviceId"].toString();
            const auto rewritten = folder.getChildFile("rewritten.json");
            ASSERT_TRUE(save(*profile, rewritten));
            // Finds the bracket that closes the commands when data entries follow. The text before
            // it is kept and closed with "]" and "}", the ending the writer gives a file without
            // data. The search relies on CR LF line ends in the shipped files.
            const auto datas = original.find("],\r\n\"datas\": [");
            const auto expected =
                datas == std::string::npos ? original : original.substr(0, datas) + "]\r\n}\r\n";
            EXPECT_EQ(contentsOf(rewritten), expected);
            ++checked;
        }
    }
    EXPECT_GE(checked, 3);

    auto slowSweep = devices.getChildFile("KV-20/presets/Slow-Sweep.json");
    const auto profile = load(slowSweep);
    ASSERT_NE(profile, nullptr);
    // Fatal, since the checks below reach for the command at index 3.
    ASSERT_EQ(profile->commands.size(), 10);
    EXPECT_EQ(describe(*profile)["datas"], "engage//[102]/127; hold//[103]/0");
    EXPECT_EQ(profile->commands[3]->name, "tempo");
    // The extra parentheses keep the macro from splitting its arguments at the comma between 14
    // and 46.
    EXPECT_EQ(profile->commands[3]->controlvalue, (juce::Array<int>{14, 46}));
    EXPECT_EQ(profile->commands[3]->value, 72.0);
}
