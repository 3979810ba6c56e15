#include "Catalogue/Device.h"
#include "Catalogue/Profile.h"
#include "Catalogue/StompdeckConstants.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Fields = std::map<std::string, std::string>;

std::string numberText(double value)
{
    std::ostringstream out;
    out << std::setprecision(17) << value;
    return out.str();
}

std::string joined(const juce::StringArray& texts)
{
    return "[" + texts.joinIntoString("|").toStdString() + "]";
}

std::string joined(const juce::Array<int>& numbers)
{
    juce::StringArray texts;
    for (const int number : numbers)
        texts.add(juce::String(number));
    return "[" + texts.joinIntoString(",").toStdString() + "]";
}

std::string describe(const juce::OwnedArray<Profile::Command>& commands)
{
    std::string text;
    for (const auto* command : commands)
        text += (text.empty() ? "" : "; ") + command->name.toStdString() + "/" + command->type.toStdString() +
                "/" + joined(command->controlvalue) + "/" + numberText(command->value);
    return text;
}

// Every member as text, so a table row can name only what it changes and still check the rest.
Fields describe(const Profile& profile)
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

Fields withChanges(Fields fields, const Fields& changes)
{
    for (const auto& [key, value] : changes)
        fields[key] = value;
    return fields;
}

juce::MemoryBlock bytesOf(const std::string& text)
{
    return juce::MemoryBlock(text.data(), text.size());
}

std::string contentsOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return "<unreadable>";
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

Profile::Command* command(const juce::String& name, const juce::String& type, juce::Array<int> controls,
                          double value)
{
    auto* result = new Profile::Command();
    result->name = name;
    result->type = type;
    result->controlvalue = std::move(controls);
    result->value = value;
    return result;
}

std::unique_ptr<Profile> kv20Profile()
{
    auto profile = std::make_unique<Profile>();
    profile->devicename = "KV-20";
    profile->firmware = "1.3.2";
    profile->software = "1.0.4";
    profile->timestamp = "1717430400";
    profile->deviceid = "3";
    profile->modelid = {"0x00", "0x01", "0x57"};
    profile->commands.add(command("level", "RotarySlider", {7}, 100));
    profile->commands.add(command("tempo", "RotarySlider", {14, 46}, 1234567));
    profile->commands.add(command("sync", "Switch", {}, 0.5));
    profile->commands.add(command("swing", "VerticalSlider", {17}, -0.000125));
    return profile;
}

// A unique folder per test under the temporary folder.
class ProfileFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("stompdeck-profile", "", false);
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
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
        names.sort(false);
        return names;
    }

    juce::File folder;
};

struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ProfileParse, KeysFollowTheirDefaultsAndConversions)
{
    const Fields defaults = describe(Profile());
    struct Row
    {
        const char* name;
        std::string json;
        Fields changes;
    };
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
        EXPECT_EQ(std::unique_ptr<Profile>(Profile::parse(json)), nullptr);
    }
    juce::var object(new juce::DynamicObject());
    EXPECT_NE(std::unique_ptr<Profile>(Profile::parse(object)), nullptr);
}

TEST_F(ProfileFile, UntrustedFilesThatAreNoPresetAreRefused)
{
    const std::string padded = R"({"devicename":"KV-20"})";
    struct Row
    {
        const char* name;
        std::function<juce::File()> make;
    };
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
             return write("deep.json",
                          R"({"commands":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
         }},
        {"objects nested 100000 deep",
         [&]
         {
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
    const std::string object = R"({"devicename":"KV-20"})";
    struct Row
    {
        const char* name;
        std::string bytes;
        const char* devicename;
    };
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
        const auto profile = load(write("limit.json", row.bytes));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->devicename, utf8(row.devicename));
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(ProfileFile, EachLineFormHasItsExactBytes)
{
    using Write = std::function<void(std::shared_ptr<juce::FileOutputStream>)>;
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
        file.deleteFile();
        {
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
        ASSERT_TRUE(save(*profile, file));
        EXPECT_EQ(contentsOf(file), row.expected);
    }
}

TEST_F(ProfileFile, SavedTextsAndValuesReadBackUnchanged)
{
    juce::String controls;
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
    for (int i = 0; i < texts.size(); ++i)
        profile->commands.add(command(texts[i], texts[(i + 1) % texts.size()], {i, 127}, 0));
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
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    EXPECT_FALSE(save(*kv20Profile(), file));
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ(contentsOf(file), old);
    EXPECT_EQ(entries(), juce::StringArray{"preset.json"});
}

TEST(ProfileExport, NewProfileTakesTheModelsIdentityAndTheApplicationsVersion)
{
    auto json = Device::parseJsonText(
        bytesOf(R"({"devicename":"KV-20","deviceid":"3","protocol":1,"modelid":["0x00","0x01","0x57"]})"));
    juce::File none;
    const std::unique_ptr<Device> device(Device::parse(json, none));
    ASSERT_NE(device, nullptr);

    const auto profile = Profile::createForExport(*device, juce::Time(1717430400999));
    const Fields expected =
        withChanges(describe(Profile()), {{"devicename", "KV-20"},
                                          {"deviceid", "3"},
                                          {"modelid", "[0x00|0x01|0x57]"},
                                          {"protocol", "0"},
                                          {"software", Stompdeck::appVersion.toStdString()},
                                          {"timestamp", "1717430400"},
                                          {"firmware", ""}});
    EXPECT_EQ(describe(*profile), expected);
    EXPECT_EQ(Stompdeck::appVersion, "1.0.4");
}

// ---------------------------------------------------------------------------------------------
// Shipped presets

TEST_F(ProfileFile, ShippedPresetsLoadAndTheWriterReproducesThem)
{
    const juce::File devices = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    int checked = 0;
    for (const auto& model : devices.findChildFiles(juce::File::findDirectories, false))
    {
        auto descriptionJson = Device::parseJsonFile(model.getChildFile("config.json"));
        auto modelFolder = model;
        const std::unique_ptr<Device> device(Device::parse(descriptionJson, modelFolder));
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
            profile->deviceid = Device::parseJsonFile(file)["deviceId"].toString();
            const auto rewritten = folder.getChildFile("rewritten.json");
            ASSERT_TRUE(save(*profile, rewritten));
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
    ASSERT_EQ(profile->commands.size(), 10);
    EXPECT_EQ(describe(*profile)["datas"], "engage//[102]/127; hold//[103]/0");
    EXPECT_EQ(profile->commands[3]->name, "tempo");
    EXPECT_EQ(profile->commands[3]->controlvalue, (juce::Array<int>{14, 46}));
    EXPECT_EQ(profile->commands[3]->value, 72.0);
}
