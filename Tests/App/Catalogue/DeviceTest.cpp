/*
 * Checks how a model's JSON description becomes a Device, and what is later made from that Device.
 * Many tests are tables: a row holds a piece of JSON, often a pointer to the member it sets, and
 * the expected value, and one loop loads and compares them all. The fixture gives each test a
 * fresh model folder, which is passed to Device::parse together with the parsed text. Some tests
 * carry the Device on to introPicture or makeDeviceConfigParams. The last one runs loadDevices
 * over a tree of model folders and reads the log file back.
 */
#include "Catalogue/Device.h"
#include "Catalogue/JsonReader.h"
#include "Catalogue/StompdeckConstants.h"
#include "Log/Common.h"
#include "Style/IntroPicture.h"
#include "Catalogue/ModelLoading.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Takes the length from the string, so the block holds exactly the text with no closing zero, and
// an empty text gives an empty block.
juce::MemoryBlock bytesOf(const std::string& text)
{
    return juce::MemoryBlock(text.data(), text.size());
}

// The plain juce::String constructor expects ASCII, so an expected value such as "K\xc3\xa9" has
// to be marked as UTF-8 to compare equal.
juce::String fromUtf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// Lets the JSON writer add the quotes and escapes, so that any path can be put into a description.
juce::String quoted(const juce::String& text)
{
    return juce::JSON::toString(juce::var(text));
}

// A description with one page holding one row holding the given option.
juce::String withOption(const juce::String& optionJson)
{
    return R"({"general":[{"lines":[{"options":[)" + optionJson + "]}]}]}";
}

// Turns the framework's arrays into vectors, which can be compared with a list in a table and
// which the test framework prints element by element on a mismatch.
std::vector<int> toVector(const juce::Array<int>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

std::vector<juce::String> toVector(const juce::StringArray& values)
{
    return std::vector<juce::String>(values.begin(), values.end());
}

// Writes a black picture with one orange pixel; the tests look only at its size. It returns void
// because the ASSERT macros need that, and a failed one leaves only this helper, not the calling
// test.
void writeImage(const juce::File& file, juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    image.setPixelAt(0, 0, juce::Colours::orange);
    // Needed for nested paths such as pics/deep/intro.png, whose folders do not exist yet.
    file.getParentDirectory().createDirectory();
    // An output stream on an existing file writes at its end, so an older picture would stay in
    // front of the new one.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk());
    ASSERT_TRUE(format.writeImageToStream(image, stream));
}

// Holds the temporary folder of one test and the helpers that load a description from text.
class DeviceDescription : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = uniqueTempFolder("device");
        // The model folder lies one level below root, so a test can put files beside it that are
        // outside the model yet still removed with root.
        folder = root.getChildFile("model");
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    std::unique_ptr<Device> load(const std::string& jsonText)
    {
        // Takes the same two steps for each text: parse the JSON, then build the Device. Text that
        // is refused comes out of the second step as a null pointer, so callers check for null
        // before reading members. The caller of parse owns the result, hence the unique_ptr.
        auto json = Device::parseJsonText(bytesOf(jsonText));
        return std::unique_ptr<Device>(Device::parse(json, folder));
    }

    std::unique_ptr<Device> load(const juce::String& jsonText) { return load(jsonText.toStdString()); }

    // Follows the first page, row and option without checking, so it must only be given a device
    // from loadOption, which makes sure there is one of each. The reference lives as long as the
    // device.
    static const Device::Option& onlyOption(const Device& device)
    {
        return *device.general.getFirst()->lines.getFirst()->options.getFirst();
    }

    std::unique_ptr<Device> loadOption(const juce::String& optionJson)
    {
        auto device = load(withOption(optionJson));
        // A description that did not give exactly one page, row and option is turned into null, so
        // the test stops at its ASSERT_NE instead of following a missing pointer.
        if (device == nullptr || device->general.size() != 1 || device->general[0]->lines.size() != 1 ||
            device->general[0]->lines[0]->options.size() != 1)
            return nullptr;
        return device;
    }

    juce::File root;
    juce::File folder;
};

// The defaults are not all empty or zero: with nothing said, updating from the cloud is on while
// updating from a local file is off.
TEST_F(DeviceDescription, EmptyObjectGivesEveryDefault)
{
    const auto device = load(std::string("{}"));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->devicename.isEmpty());
    EXPECT_TRUE(device->dfuname.isEmpty());
    EXPECT_TRUE(device->aliasname.isEmpty());
    EXPECT_TRUE(device->listpid.isEmpty());
    EXPECT_EQ(device->protocol, 0);
    EXPECT_TRUE(device->modelid.isEmpty());
    EXPECT_TRUE(device->deviceid.isEmpty());
    EXPECT_TRUE(device->cloudfamily.isEmpty());
    EXPECT_TRUE(device->cloudmodel.isEmpty());
    EXPECT_EQ(device->introimg, nullptr);
    EXPECT_TRUE(device->general.isEmpty());
    EXPECT_FALSE(device->pattern);
    EXPECT_EQ(device->updatemodel, 0);
    EXPECT_TRUE(device->cloudupdate);
    EXPECT_FALSE(device->localupdate);
}

// These are the defaults of an option with no type. The type changes the default width and height,
// as OptionIntegerKeysFollowDefaultsAndConversions shows.
TEST_F(DeviceDescription, EmptyOptionObjectGivesEveryOptionDefault)
{
    const auto device = loadOption("{}");
    ASSERT_NE(device, nullptr);
    const auto& option = onlyOption(*device);
    EXPECT_EQ(option.width, 160);
    EXPECT_EQ(option.height, 180);
    EXPECT_EQ(option.ignorepreset, 0);
    EXPECT_EQ(option.min, 0.0);
    EXPECT_EQ(option.max, 10.0);
    EXPECT_EQ(option.step, 1.0);
    EXPECT_EQ(option.valueratio, 0.0);
    EXPECT_EQ(option.valueconstant, 0.0);
    // Not-a-number stands for a default that was not given, which keeps it apart from a real
    // default of 0. It is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(option.defaultvalue));
    EXPECT_TRUE(option.editable);
    EXPECT_TRUE(option.type.isEmpty());
    EXPECT_TRUE(option.name.isEmpty());
    EXPECT_TRUE(option.alias.isEmpty());
    EXPECT_TRUE(option.event.isEmpty());
    EXPECT_TRUE(option.linkcomponent.isEmpty());
    EXPECT_TRUE(option.controlvalue.isEmpty());
    EXPECT_TRUE(option.keyarray.isEmpty());
    EXPECT_TRUE(option.valuearray.isEmpty());
    EXPECT_TRUE(option.linkvalue.isEmpty());
    // Void, not an empty object, so a missing key can be told from one that is there.
    EXPECT_TRUE(option.eventparams.isVoid());
}

TEST_F(DeviceDescription, NotValidJsonOrABareValueGivesNoDevice)
{
    // Two kinds of text are refused here: broken syntax, and valid JSON whose top value is neither
    // an object nor an array, such as 42, true or null. An empty key and a letter before the brace
    // count as broken too. Two commas in a row are an error, while the next test shows that a
    // single one before the closing bracket is accepted.
    const char* cases[] = {"",     "null",    " null ", "{",   "{\"a\":}", "{\"a\" 1}", "01",
                           "tru",  "\"open",  "1.",     "-",   "1e",       "42",        "\"KV-20\"",
                           "true", "{'a':1}", "[1,,]",  "{,}", "{\"\":1}", "x{}"};
    for (const auto* text : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(load(std::string(text)), nullptr);
    }
}

TEST_F(DeviceDescription, TopLevelArrayGivesDeviceWithDefaults)
{
    // An array gets through the parser but has no keys of its own, so the defaults stay. The last
    // row shows that an object inside the array is not searched for keys either.
    for (const auto* text : {"[1,2]", "[]", "[1,]", "[{\"devicename\":\"KV-20\"}]"})
    {
        SCOPED_TRACE(text);
        const auto device = load(std::string(text));
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->devicename.isEmpty());
        EXPECT_TRUE(device->general.isEmpty());
        EXPECT_FALSE(device->pattern);
        EXPECT_TRUE(device->cloudupdate);
        EXPECT_FALSE(device->localupdate);
    }
}

TEST_F(DeviceDescription, TopLevelTextKeysFollowTextConversion)
{
    struct Case
    {
        const char* json;
        // A pointer to a member lets one table cover several fields of the same type.
        juce::String Device::*member;
        const char* expected;
    };
    // Numbers become their decimal text, true and false become "1" and "0", and null, arrays and
    // objects become empty text. The one-element array shows that its content is not taken out:
    // ["KV-20"] gives no name.
    const Case cases[] = {
        {R"({"devicename":"KV-20"})", &Device::devicename, "KV-20"},
        {R"({"dfuname":"KV-20 DFU"})", &Device::dfuname, "KV-20 DFU"},
        {R"({"deviceid":"3"})", &Device::deviceid, "3"},
        {R"({"deviceid":3})", &Device::deviceid, "3"},
        {R"({"deviceid":-17})", &Device::deviceid, "-17"},
        {R"({"cloudfamily":true})", &Device::cloudfamily, "1"},
        {R"({"cloudmodel":false})", &Device::cloudmodel, "0"},
        {R"({"cloudmodel":2.5})", &Device::cloudmodel, "2.5"},
        {R"({"devicename":null})", &Device::devicename, ""},
        {R"({"devicename":["KV-20"]})", &Device::devicename, ""},
        {R"({"devicename":{"a":1}})", &Device::devicename, ""},
        {R"({"devicename":"K\u00e9"})", &Device::devicename, "K\xc3\xa9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto device = load(std::string(c.json));
        ASSERT_NE(device, nullptr);
        // The device is dereferenced first because unique_ptr has no ->* operator.
        EXPECT_EQ((*device).*c.member, fromUtf8(c.expected));
    }
}

TEST_F(DeviceDescription, TopLevelIntegerKeysFollowIntegerConversion)
{
    struct Case
    {
        const char* json;
        int Device::*member;
        int expected;
    };
    // Text is read as a leading whole number after optional spaces and sign, and the rest is
    // ignored: " -12abc" gives -12, while "0x10" stops at the x and gives 0. Fractions are cut
    // towards zero, so -2.9 becomes -2. Values beyond the range of int stop at its ends instead of
    // wrapping: 3000000000 is above 2147483647 and gives INT_MAX. An array gives 0.
    const Case cases[] = {
        {R"({"protocol":1})", &Device::protocol, 1},
        {R"({"protocol":" -12abc"})", &Device::protocol, -12},
        {R"({"protocol":"+7"})", &Device::protocol, 7},
        {R"({"protocol":"0x10"})", &Device::protocol, 0},
        {R"({"protocol":"abc"})", &Device::protocol, 0},
        {R"({"protocol":true})", &Device::protocol, 1},
        {R"({"protocol":false})", &Device::protocol, 0},
        {R"({"protocol":2.9})", &Device::protocol, 2},
        {R"({"protocol":-2.9})", &Device::protocol, -2},
        {R"({"protocol":[1]})", &Device::protocol, 0},
        {R"({"protocol":1e400})", &Device::protocol, INT_MAX},
        {R"({"protocol":-1e400})", &Device::protocol, INT_MIN},
        {R"({"protocol":99999999999999999999999})", &Device::protocol, INT_MAX},
        {R"({"protocol":-99999999999999999999999})", &Device::protocol, INT_MIN},
        {R"({"protocol":3000000000})", &Device::protocol, INT_MAX},
        {R"({"protocol":"99999999999999999999999"})", &Device::protocol, INT_MAX},
        {R"({"protocol":"-99999999999999999999999"})", &Device::protocol, INT_MIN},
        {R"({"updatemodel":1})", &Device::updatemodel, 1},
        {R"({"updatemodel":"1"})", &Device::updatemodel, 1},
        {R"({"updatemodel":true})", &Device::updatemodel, 1},
        // Waits in milliseconds: a negative one is no wait of the model's own.
        {R"({"replytimeout":"20000"})", &Device::replytimeout, 20000},
        {R"({"replytimeout":-5})", &Device::replytimeout, 0},
        {R"({"bootloaderwait":30000})", &Device::bootloaderwait, 30000},
        {R"({"bootloaderwait":-1})", &Device::bootloaderwait, 0},
        {R"({"bootloaderwait":"x"})", &Device::bootloaderwait, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto device = load(std::string(c.json));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ((*device).*c.member, c.expected);
    }
}

TEST_F(DeviceDescription, OnlyUpdateModelOneUpdatesWithoutReplies)
{
    // Exactly 1 counts, as a number or as text. The rows with 2 and -1 keep the rule from being
    // loosened to "not zero" or "positive".
    const struct
    {
        const char* json;
        bool withoutReplies;
    } rows[] = {
        {R"({})", false},
        {R"({"updatemodel":0})", false},
        {R"({"updatemodel":1})", true},
        {R"({"updatemodel":"1"})", true},
        {R"({"updatemodel":2})", false},
        {R"({"updatemodel":-1})", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.json);
        const auto device = load(std::string(row.json));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->updatesWithoutReplies(), row.withoutReplies);
    }
}

TEST_F(DeviceDescription, PatternAndUpdateFlagsFollowTheirRules)
{
    struct Case
    {
        const char* json;
        bool Device::*member;
        bool expected;
    };
    // pattern is true only when its value is an object, even an empty one; the text "true" and an
    // empty array do not count. The update flags are compared as text without regard to case, so
    // the JSON value true reads as false for both. A missing cloudupdate stays on and a missing
    // localupdate stays off, also when update itself is not an object.
    const Case cases[] = {
        {R"({"pattern":{}})", &Device::pattern, true},
        {R"({"pattern":{"a":[1]}})", &Device::pattern, true},
        {R"({"pattern":true})", &Device::pattern, false},
        {R"({"pattern":"true"})", &Device::pattern, false},
        {R"({"pattern":[]})", &Device::pattern, false},
        {R"({"pattern":null})", &Device::pattern, false},
        {R"({"update":{}})", &Device::cloudupdate, true},
        {R"({"update":{}})", &Device::localupdate, false},
        {R"({"update":"true"})", &Device::cloudupdate, true},
        {R"({"update":"true"})", &Device::localupdate, false},
        {R"({"update":{"localupdate":"true"}})", &Device::localupdate, true},
        {R"({"update":{"localupdate":"TRUE"}})", &Device::localupdate, true},
        {R"({"update":{"localupdate":true}})", &Device::localupdate, false},
        {R"({"update":{"localupdate":"yes"}})", &Device::localupdate, false},
        {R"({"update":{"cloudupdate":"False"}})", &Device::cloudupdate, false},
        {R"({"update":{"cloudupdate":false}})", &Device::cloudupdate, false},
        {R"({"update":{"cloudupdate":true}})", &Device::cloudupdate, false},
        {R"({"update":{"cloudupdate":"tRuE"}})", &Device::cloudupdate, true},
        {R"({"update":{"localupdate":"true"}})", &Device::cloudupdate, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto device = load(std::string(c.json));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ((*device).*c.member, c.expected);
    }
}

TEST_F(DeviceDescription, TextListsTakeArrayElementsInOrderAndIgnoreAnythingElse)
{
    struct Case
    {
        const char* json;
        juce::StringArray Device::*member;
        std::vector<juce::String> expected;
    };
    // Each element follows the text conversion of the single keys, and a null element stays as
    // empty text, so the elements after it keep their places. A value that is not an array gives
    // an empty list: "0x2A" alone is not taken as a list of one. The number 16 is stored as the
    // text "16", which makeDeviceConfigParams later reads as hexadecimal.
    const Case cases[] = {
        {R"({"modelid":["0x00","0x01","0x57"]})", &Device::modelid, {"0x00", "0x01", "0x57"}},
        {R"({"modelid":[16,true,"1F",null]})", &Device::modelid, {"16", "1", "1F", ""}},
        {R"({"modelid":"0x2A"})", &Device::modelid, {}},
        {R"({"aliasname":["KV20","KV 20"]})", &Device::aliasname, {"KV20", "KV 20"}},
        {R"({"aliasname":{"a":"b"}})", &Device::aliasname, {}},
        {R"({"listpid":[4660,"0x1234"]})", &Device::listpid, {"4660", "0x1234"}},
        {R"({"listpid":4660})", &Device::listpid, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto device = load(std::string(c.json));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(toVector((*device).*c.member), c.expected);
    }
}

TEST_F(DeviceDescription, OptionIntegerKeysFollowDefaultsAndConversions)
{
    struct Case
    {
        const char* option;
        int Device::Option::*member;
        int expected;
    };
    // Named here so that each row of the table stays on one short line.
    const auto width = &Device::Option::width;
    const auto height = &Device::Option::height;
    const auto ignorepreset = &Device::Option::ignorepreset;
    // The type, in any letter case, picks the default size: 70 wide for a vertical slider, 260 by
    // 30 for a combo box, and 160 by 180 for the other types tried, even an unknown one. A written
    // width or height replaces the default and follows the integer conversion, so 90.9 becomes 90.
    // No lower limit is applied: -90.9 stays negative as -90.
    const Case cases[] = {
        {R"({"type":"VerticalSlider"})", width, 70},
        {R"({"type":"verticalslider"})", width, 70},
        {R"({"type":"ComboBox"})", width, 260},
        {R"({"type":"COMBOBOX"})", width, 260},
        {R"({"type":"TextButton"})", width, 160},
        {R"({"type":"RotarySlider"})", width, 160},
        {R"({"type":"Unknown"})", width, 160},
        {R"({"type":"ComboBox","width":"90"})", width, 90},
        {R"({"type":"VerticalSlider","width":90.9})", width, 90},
        {R"({"width":-90.9})", width, -90},
        {R"({"width":" -12abc"})", width, -12},
        {R"({"width":"0x10"})", width, 0},
        {R"({"width":true})", width, 1},
        {R"({"width":1e400})", width, INT_MAX},
        {R"({"width":99999999999999999999999})", width, INT_MAX},
        {R"({"type":"ComboBox"})", height, 30},
        {R"({"type":"TextButton"})", height, 180},
        {R"({"type":"ComboBox","height":"45"})", height, 45},
        {R"({"height":12.7})", height, 12},
        {R"({"height":-1e400})", height, INT_MIN},
        {R"({"ignorepreset":1})", ignorepreset, 1},
        {R"({"ignorepreset":"2"})", ignorepreset, 2},
        {R"({"ignorepreset":true})", ignorepreset, 1},
        {R"({"ignorepreset":"x"})", ignorepreset, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        const auto device = loadOption(c.option);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(onlyOption(*device).*c.member, c.expected);
    }
}

TEST_F(DeviceDescription, OptionNumberKeysReadLeadingDecimalNumber)
{
    struct Case
    {
        const char* option;
        double Device::Option::*member;
        double expected;
    };
    // The leading decimal number is read and the rest ignored, so "127.5dB" gives 127.5 and "-6dB"
    // gives -6. Text with no number in front gives 0.
    const Case cases[] = {
        {R"({"min":-5})", &Device::Option::min, -5.0},
        {R"({"min":"abc"})", &Device::Option::min, 0.0},
        {R"({"max":127})", &Device::Option::max, 127.0},
        {R"({"max":"127.5dB"})", &Device::Option::max, 127.5},
        {R"({"max":" 12"})", &Device::Option::max, 12.0},
        {R"({"step":0.25})", &Device::Option::step, 0.25},
        {R"({"step":"0.5"})", &Device::Option::step, 0.5},
        {R"({"valueratio":0.1})", &Device::Option::valueratio, 0.1},
        {R"({"valueratio":"-2.5"})", &Device::Option::valueratio, -2.5},
        {R"({"valueconstant":-3})", &Device::Option::valueconstant, -3.0},
        {R"({"valueconstant":"40"})", &Device::Option::valueconstant, 40.0},
        {R"({"default":64})", &Device::Option::defaultvalue, 64.0},
        {R"({"default":"-6dB"})", &Device::Option::defaultvalue, -6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        const auto device = loadOption(c.option);
        ASSERT_NE(device, nullptr);
        // Compares with the small tolerance meant for doubles, so a value such as 0.1 need not
        // match to the last bit.
        EXPECT_DOUBLE_EQ(onlyOption(*device).*c.member, c.expected);
    }
}

TEST_F(DeviceDescription, EditableIsTrueOnlyForTheTextTrueOrWhenMissing)
{
    struct Case
    {
        const char* option;
        bool expected;
    };
    // Only the text "true", in any letter case, keeps an option editable once the key is present.
    // The JSON values true and 1 therefore make it read-only, though leaving the key out makes it
    // editable.
    const Case cases[] = {
        {R"({})", true},
        {R"({"editable":false})", false},
        {R"({"editable":true})", false},
        {R"({"editable":"TRUE"})", true},
        {R"({"editable":"true"})", true},
        {R"({"editable":"false"})", false},
        {R"({"editable":1})", false},
        {R"({"editable":"yes"})", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        const auto device = loadOption(c.option);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(onlyOption(*device).editable, c.expected);
    }
}

TEST_F(DeviceDescription, OptionNumberListsAreReadOnlyFromArrays)
{
    struct Case
    {
        const char* option;
        juce::Array<int> Device::Option::*member;
        std::vector<int> expected;
    };
    const auto controlvalue = &Device::Option::controlvalue;
    // Elements follow the integer conversion one by one: 7.9 gives 7, "x" gives 0 and 1e400 gives
    // INT_MAX. Text in hexadecimal form is not understood here, so "0x07" gives 0, unlike in
    // modelid. A bare 7 is not taken as a list of one and leaves the array empty.
    const Case cases[] = {
        {R"({"controlvalue":[7]})", controlvalue, {7}},
        {R"({"controlvalue":[16,48]})", controlvalue, {16, 48}},
        {R"({"controlvalue":["0x07"]})", controlvalue, {0}},
        {R"({"controlvalue":"7"})", controlvalue, {}},
        {R"({"controlvalue":7})", controlvalue, {}},
        {R"({"controlvalue":[7.9,"12",true,"x",1e400]})", controlvalue, {7, 12, 1, 0, INT_MAX}},
        {R"({"valuearray":[0,127]})", &Device::Option::valuearray, {0, 127}},
        {R"({"valuearray":{"a":1}})", &Device::Option::valuearray, {}},
        {R"({"linkvalue":[0,3]})", &Device::Option::linkvalue, {0, 3}},
        {R"({"linkvalue":3})", &Device::Option::linkvalue, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        const auto device = loadOption(c.option);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(toVector(onlyOption(*device).*c.member), c.expected);
    }
}

TEST_F(DeviceDescription, OptionTextKeysFollowTextConversion)
{
    struct Case
    {
        const char* option;
        juce::String Device::Option::*member;
        const char* expected;
    };
    // The same text rules as for the top-level keys: 5 gives "5", true gives "1" and an array
    // gives empty text.
    const Case cases[] = {
        {R"({"name":"level"})", &Device::Option::name, "level"},
        {R"({"name":[1]})", &Device::Option::name, ""},
        {R"({"type":"RotarySlider"})", &Device::Option::type, "RotarySlider"},
        {R"({"alias":"LEVEL"})", &Device::Option::alias, "LEVEL"},
        {R"({"alias":5})", &Device::Option::alias, "5"},
        {R"({"event":"preset"})", &Device::Option::event, "preset"},
        {R"({"event":true})", &Device::Option::event, "1"},
        {R"({"linkcomponent":"lamp"})", &Device::Option::linkcomponent, "lamp"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        const auto device = loadOption(c.option);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(onlyOption(*device).*c.member, juce::String(c.expected));
    }

    // A table of its own, because keyarray is a list and cannot share the pointer type of the
    // single text members.
    struct KeyCase
    {
        const char* option;
        std::vector<juce::String> expected;
    };
    const KeyCase keyCases[] = {
        {R"({"keyarray":["ECO","FULL"]})", {"ECO", "FULL"}},
        {R"({"keyarray":[1,false]})", {"1", "0"}},
        {R"({"keyarray":"ECO"})", {}},
    };
    for (const auto& c : keyCases)
    {
        SCOPED_TRACE(c.option);
        const auto device = loadOption(c.option);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(toVector(onlyOption(*device).keyarray), c.expected);
    }
}

TEST_F(DeviceDescription, EventParamsAreStoredUnchanged)
{
    const auto device = loadOption(
        R"({"eventparams":{"path":"devices/KV-20/presets","list":[1,"two",{"x":null}],"flag":true}})");
    ASSERT_NE(device, nullptr);
    // The expected value goes through the same reader and both are written back as text, so
    // spacing in the source plays no part and only content, types and order are compared.
    const auto expected = Stompdeck::Json::parse(
        juce::String(R"({"path":"devices/KV-20/presets","list":[1,"two",{"x":null}],"flag":true})"));
    EXPECT_EQ(juce::JSON::toString(onlyOption(*device).eventparams, true),
              juce::JSON::toString(expected, true));
    EXPECT_EQ(onlyOption(*device).eventparams["path"].toString(), "devices/KV-20/presets");

    // The value need not be an object: a plain number is kept too, and stays an integer instead of
    // becoming text.
    const auto number = loadOption(R"({"eventparams":5})");
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(onlyOption(*number).eventparams.isInt());
    EXPECT_EQ(static_cast<int>(onlyOption(*number).eventparams), 5);
}

TEST_F(DeviceDescription, RowHeightIsLimitedByPageWhileOptionsUseTheRowsOwnHeight)
{
    // A row describes one page with one row and one option, and the three heights that come out.
    // Heights are given as raw JSON so that numbers, text and a missing key can share the table.
    struct Case
    {
        const char* pageHeight; // JSON value, or nullptr for absent
        const char* rowHeight;
        const char* type;
        int expectedPage;
        int expectedLine;
        int expectedOption;
    };
    // The row gets the smaller of its own height and the page's, 200 when the page gives none. The
    // option does not use that result: it gets the smaller of its type's default and the height
    // written in the row, or just the default when none is written. With page 80 and row 100, the
    // row becomes 80, a rotary slider min(180, 100) = 100 and a combo box min(30, 100) = 30. With
    // page 100 and no row height, an LED keeps 180.
    const Case cases[] = {
        {nullptr, nullptr, "RotarySlider", 200, 200, 180},
        {"80", "100", "RotarySlider", 80, 80, 100},
        {"80", "100", "ComboBox", 80, 80, 30},
        {"240", "20", "ComboBox", 240, 20, 20},
        {nullptr, "250", "RotarySlider", 200, 200, 180},
        {"100", nullptr, "LED", 100, 100, 180},
        {"\"150\"", "120.5", "Switch", 150, 120, 120},
    };
    for (const auto& c : cases)
    {
        juce::String page = "{";
        // The text goes in unquoted, so "\"150\"" reaches the parser as JSON text and 120.5 as a
        // number.
        if (c.pageHeight != nullptr)
            page << "\"height\":" << c.pageHeight << ",";
        page << "\"lines\":[{";
        if (c.rowHeight != nullptr)
            page << "\"height\":" << c.rowHeight << ",";
        page << "\"options\":[{\"type\":\"" << c.type << "\"}]}]}";
        SCOPED_TRACE(page);

        const auto device = load("{\"general\":[" + page + "]}");
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->general.size(), 1);
        const auto& item = *device->general[0];
        ASSERT_EQ(item.lines.size(), 1);
        ASSERT_EQ(item.lines[0]->options.size(), 1);
        EXPECT_EQ(item.height, c.expectedPage);
        EXPECT_EQ(item.lines[0]->height, c.expectedLine);
        EXPECT_EQ(item.lines[0]->options[0]->height, c.expectedOption);
    }
}

TEST_F(DeviceDescription, EmptyPagesAndRowsAreKept)
{
    struct Case
    {
        const char* json;
        int pages;
        int lines; // in the first page
    };
    // A general or lines value that is not an array counts as empty, but the page or row around it
    // is still created. A page with nothing in it therefore keeps its place, and its name and
    // height are still read.
    const Case cases[] = {
        {R"({"general":[]})", 0, 0},
        {R"({"general":{}})", 0, 0},
        {R"({"general":[{"name":"MAIN","height":120,"lines":[]}]})", 1, 0},
        {R"({"general":[{"name":"MAIN","height":120}]})", 1, 0},
        {R"({"general":[{"name":"MAIN","height":120,"lines":"x"}]})", 1, 0},
        {R"({"general":[{"name":"MAIN","height":120,"lines":[{"options":[]}]}]})", 1, 1},
        {R"({"general":[{"name":"MAIN","height":120,"lines":[{}]}]})", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto device = load(std::string(c.json));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->general.size(), c.pages);
        // Without a page there is nothing more to compare, and general[0] would be a null pointer.
        if (c.pages == 0)
            continue;
        const auto& item = *device->general[0];
        EXPECT_EQ(item.name, "MAIN");
        EXPECT_EQ(item.height, 120);
        ASSERT_EQ(item.lines.size(), c.lines);
        for (const auto* line : item.lines)
        {
            // Neither of these rows gives a height, so they come out at the page's 120.
            EXPECT_EQ(line->height, 120);
            EXPECT_TRUE(line->options.isEmpty());
        }
    }
}

TEST_F(DeviceDescription, PagesRowsAndOptionsKeepFileOrder)
{
    // The names are deliberately out of alphabetical order, and P1 stands before P0, so any
    // sorting on the way would change the result.
    const auto device = load(std::string(R"({"general":[
        {"name":"P1","lines":[{"options":[{"name":"c"},{"name":"a"},{"name":"b"}]},{"options":[{"name":"z"}]}]},
        {"name":"P0","lines":[{"options":[{"name":"y"},{"name":"x"}]}]}]})"));
    ASSERT_NE(device, nullptr);
    // Flattens pages, rows and options into one list, each page's name ahead of its options, so a
    // single comparison covers the order on all levels.
    std::vector<juce::String> seen;
    for (const auto* item : device->general)
    {
        seen.push_back(item->name);
        for (const auto* line : item->lines)
            for (const auto* option : line->options)
                seen.push_back(option->name);
    }
    EXPECT_EQ(seen, (std::vector<juce::String>{"P1", "c", "a", "b", "z", "P0", "y", "x"}));
}

TEST_F(DeviceDescription, CompleteModelDescriptionBuildsItsEditorAndProtocolParameters)
{
    juce::PNGImageFormat png;
    // Width and height differ, so a swap of the two would be noticed below.
    writeImage(folder.getChildFile("intro.png"), png, 8, 5);

    const auto device = load(std::string(R"({
        "devicename": "KV-20", "dfuname": "KV-20 DFU", "deviceid": "3", "protocol": 1,
        "modelid": ["0x2A"], "updatemodel": 0, "cloudfamily": "kv", "cloudmodel": "kv-20",
        "introimg": "intro.png", "pattern": {}, "update": {"localupdate": "true"},
        "general": [{"name": "MAIN", "height": 240, "lines": [{"height": 200, "options": [
            {"name": "level", "alias": "LEVEL", "type": "RotarySlider", "controlvalue": [7], "min": 0, "max": 127},
            {"name": "mode", "type": "Switch", "controlvalue": [80], "keyarray": ["ECO", "FULL"],
             "valuearray": [0, 127], "linkcomponent": "lamp", "linkvalue": [0, 3]},
            {"name": "lamp", "type": "LED", "valuearray": [0]},
            {"name": "presets", "type": "ComboBox", "event": "preset",
             "eventparams": {"path": "devices/KV-20/presets"}, "controlvalue": [85]},
            {"name": "import", "alias": "IMPORT", "type": "TextButton", "event": "import"}]}]}]
    })"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->devicename, "KV-20");
    EXPECT_EQ(device->dfuname, "KV-20 DFU");
    EXPECT_EQ(device->protocol, 1);
    EXPECT_TRUE(device->pattern);
    EXPECT_TRUE(device->localupdate);
    EXPECT_TRUE(device->cloudupdate);
    const auto picture = Stompdeck::introPicture(*device);
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), 8);
    EXPECT_EQ(picture.getHeight(), 5);

    ASSERT_EQ(device->general.size(), 1);
    const auto& page = *device->general[0];
    EXPECT_EQ(page.name, "MAIN");
    EXPECT_EQ(page.height, 240);
    ASSERT_EQ(page.lines.size(), 1);
    EXPECT_EQ(page.lines[0]->height, 200);
    const auto& options = page.lines[0]->options;
    // Stops the test before the loop and the direct indexes below would follow a pointer that is
    // not there.
    ASSERT_EQ(options.size(), 5);

    struct Expected
    {
        const char* name;
        int width;
        int height;
    };
    // No option writes a size and the row's 200 is above both default heights, so each shows the
    // default of its type; only the combo box differs.
    const Expected sizes[] = {{"level", 160, 180},
                              {"mode", 160, 180},
                              {"lamp", 160, 180},
                              {"presets", 260, 30},
                              {"import", 160, 180}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(sizes[i].name);
        EXPECT_EQ(options[i]->name, sizes[i].name);
        EXPECT_EQ(options[i]->width, sizes[i].width);
        EXPECT_EQ(options[i]->height, sizes[i].height);
    }
    EXPECT_EQ(options[0]->alias, "LEVEL");
    EXPECT_EQ(options[0]->max, 127.0);
    EXPECT_EQ(toVector(options[1]->valuearray), (std::vector<int>{0, 127}));
    EXPECT_EQ(toVector(options[1]->linkvalue), (std::vector<int>{0, 3}));
    EXPECT_EQ(options[1]->linkcomponent, "lamp");
    EXPECT_EQ(toVector(options[1]->keyarray), (std::vector<juce::String>{"ECO", "FULL"}));
    EXPECT_EQ(options[3]->eventparams["path"].toString(), "devices/KV-20/presets");
    EXPECT_EQ(options[4]->event, "import");

    // The description's texts turn into the numbers the protocol uses: device "3" becomes 3, and
    // model "0x2A" becomes 42.
    const auto params = Stompdeck::makeDeviceConfigParams(*device);
    EXPECT_EQ(params.deviceName, "KV-20");
    EXPECT_EQ(params.dfuName, "KV-20 DFU");
    EXPECT_EQ(params.cloudModel, "kv-20");
    EXPECT_EQ(params.cloudFamily, "kv");
    EXPECT_EQ(params.protocol, 1);
    EXPECT_EQ(params.deviceId, 3);
    EXPECT_EQ(toVector(params.modelIds), (std::vector<int>{42}));
}

TEST_F(DeviceDescription, IntroPictureLoadsOnlyFromInsideTheModelFolder)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // The pictures inside the folder are 4, 6 and 5 wide and those outside 7, so the width alone
    // tells which file was loaded.
    writeImage(folder.getChildFile("intro.png"), png, 4, 3);
    writeImage(folder.getChildFile("pics/deep/intro.png"), png, 6, 2);
    writeImage(folder.getChildFile("intro.jpg"), jpeg, 5, 5);
    // A valid picture, so when the cases below get none from it, its place is the reason and not
    // its content.
    const auto outside = root.getChildFile("outside.png");
    writeImage(outside, png, 7, 7);
    writeImage(root.getChildFile("outdir/in.png"), png, 7, 7);
    ASSERT_TRUE(folder.getChildFile("broken.png").replaceWithText("this is not a picture"));
    // Three links: one to a file outside the model folder, one to a directory outside it, and one
    // to a picture inside. Only the last may load, so what counts is where a link leads, not where
    // it lies.
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(),
                        folder.getChildFile("escape.png").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::symlink(root.getChildFile("outdir").getFullPathName().toRawUTF8(),
                        folder.getChildFile("linked").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::symlink(folder.getChildFile("intro.png").getFullPathName().toRawUTF8(),
                        folder.getChildFile("alias.png").getFullPathName().toRawUTF8()),
              0);

    struct Case
    {
        juce::String introimg;
        int expectedWidth; // 0: no picture
    };
    // Going down into subfolders works, also with a leading "./". Climbing out with "..", even
    // after a step down into pics, gives no picture, and neither does an absolute path. The last
    // four rows fail for other reasons: no such file, a file that is no picture, a directory, and
    // an empty name. None of these stops the device itself from loading.
    const Case cases[] = {
        {"intro.png", 4},
        {"pics/deep/intro.png", 6},
        {"./pics/deep/intro.png", 6},
        {"intro.jpg", 5},
        {"alias.png", 4},
        {"../outside.png", 0},
        {"pics/../../outside.png", 0},
        {outside.getFullPathName(), 0},
        {"escape.png", 0},
        {"linked/in.png", 0},
        {"missing.png", 0},
        {"broken.png", 0},
        {"pics", 0},
        {"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.introimg);
        const auto device = load("{\"introimg\":" + quoted(c.introimg) + "}");
        ASSERT_NE(device, nullptr);
        const auto picture = Stompdeck::introPicture(*device);
        if (c.expectedWidth == 0)
        {
            // A refused picture comes back as a null image, so a caller only has to ask whether it
            // is valid.
            EXPECT_TRUE(picture.isNull());
        }
        else
        {
            ASSERT_TRUE(picture.isValid());
            EXPECT_EQ(picture.getWidth(), c.expectedWidth);
        }
    }
}

TEST(DeviceConfigParamsTest, ModelIdsAreReadAsHexAndDeviceIdAsDecimal)
{
    struct Case
    {
        const char* modelid; // JSON value, nullptr for absent
        const char* deviceid;
        std::vector<int> expectedIds;
        int expectedDeviceId;
    };
    // Model ids are read as hexadecimal with or without 0x, and other letters are skipped: "x7y"
    // gives 7. The JSON number 16 first becomes the text "16" and then 0x16, which is 22. The
    // device id is read as decimal with anything behind it ignored, so " 9abc" gives 9, and a
    // missing or empty one gives 0.
    const Case cases[] = {
        {R"(["0x1F"])", R"("12")", {31}, 12}, {R"(["1F"])", R"("")", {31}, 0},
        {R"([16])", nullptr, {22}, 0},        {R"(["0x00","0x01","0x57"])", R"(3)", {0, 1, 0x57}, 3},
        {R"(["x7y"])", R"(" 9abc")", {7}, 9}, {nullptr, R"("-4")", {}, -4},
    };
    const auto folder = testTempRoot();
    for (const auto& c : cases)
    {
        juce::String text = "{";
        // The comma is written only when a second key follows, so the text stays strict JSON in
        // each combination of present and absent keys.
        if (c.modelid != nullptr)
            text << "\"modelid\":" << c.modelid << (c.deviceid != nullptr ? "," : "");
        if (c.deviceid != nullptr)
            text << "\"deviceid\":" << c.deviceid;
        text << "}";
        SCOPED_TRACE(text);

        auto json = Stompdeck::Json::parse(text);
        // folder is const here, so parse is handed a copy it may modify.
        auto folderCopy = folder;
        const std::unique_ptr<Device> device(Device::parse(json, folderCopy));
        ASSERT_NE(device, nullptr);
        const auto params = Stompdeck::makeDeviceConfigParams(*device);
        EXPECT_EQ(toVector(params.modelIds), c.expectedIds);
        EXPECT_EQ(params.deviceId, c.expectedDeviceId);
        // modelId(i) has to give 0 for places past the end of the list, so callers can ask for
        // four ids whatever the model lists. For the single id 31 the four answers are 31, 0, 0
        // and 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(params.modelId(i),
                      i < static_cast<int>(c.expectedIds.size()) ? c.expectedIds[size_t(i)] : 0);
    }
}

TEST_F(DeviceDescription, TenMegabyteDescriptionsParse)
{
    // First one single text of 10 MiB, to show that a long value is neither cut nor refused.
    const std::string hugeName(10 * 1024 * 1024, 'x');
    const auto named = load("{\"devicename\":\"" + hugeName + "\"}");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->devicename.length(), static_cast<int>(hugeName.size()));

    std::string text = R"({"general":[{"lines":[{"options":[)";
    int count = 0;
    // Then many small objects. Each takes about 100 bytes, so the loop makes roughly a hundred
    // thousand options before the text reaches 10 MiB. count holds how many were written and is
    // what the parsed list is measured against.
    while (text.size() < 10 * 1024 * 1024)
    {
        // Put in front of each option but the first, so that no comma is left before the closing
        // bracket.
        if (count > 0)
            text += ',';
        text += R"({"name":"knob)" + std::to_string(count) +
                R"(","type":"RotarySlider","controlvalue":[7,39],"keyarray":["a","b","c"],"max":127})";
        ++count;
    }
    text += "]}]}]}";
    const auto many = load(text);
    ASSERT_NE(many, nullptr);
    const auto& options = many->general[0]->lines[0]->options;
    ASSERT_EQ(options.size(), count);
    // Numbering starts at 0, so the last option carries count - 1. Its name and numbers show that
    // the end of the text was read as well as the start.
    EXPECT_EQ(options.getLast()->name, "knob" + juce::String(count - 1));
    EXPECT_EQ(toVector(options.getLast()->controlvalue), (std::vector<int>{7, 39}));
}

TEST_F(DeviceDescription, DescriptionFileIsReadFromDisk)
{
    const auto file = folder.getChildFile("config.json");
    // Goes through parseJsonFile instead of parseJsonText; the step that builds the Device is the
    // same.
    ASSERT_TRUE(file.replaceWithText(R"({"devicename":"SD-Echo","protocol":2})"));
    auto json = Device::parseJsonFile(file);
    const std::unique_ptr<Device> device(Device::parse(json, folder));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->devicename, "SD-Echo");
    EXPECT_EQ(device->protocol, 2);

    // A file that does not exist ends like bad text, with no device, so callers need only the one
    // check for null.
    auto missing = Device::parseJsonFile(folder.getChildFile("absent.json"));
    EXPECT_EQ(std::unique_ptr<Device>(Device::parse(missing, folder)), nullptr);
}
} // namespace

// Each model folder either loads or leaves one log line that says why, and where for bad JSON.
TEST(DeviceFolderTest, ModelsTheFrameworkReadsLoadAndEachSkippedOneIsLoggedOnce)
{
    const auto devices = uniqueTempFolder("devices");
    // Creates one model folder with its description and returns the full path, from which the
    // expected log lines are put together below.
    const auto writeConfig = [&](const juce::String& model, const std::string& text)
    {
        const auto file = devices.getChildFile(model).getChildFile("config.json");
        file.getParentDirectory().createDirectory();
        // The framework's replaceWithData deletes the file when given no bytes, so the empty
        // description has to be made with create.
        EXPECT_TRUE(text.empty() ? file.create().wasOk() : file.replaceWithData(text.data(), text.size()));
        return file.getFullPathName();
    };
    writeConfig("plain", "{\"devicename\":\"Plain\"}");
    // Two small departures from strict JSON that must still load: a comma before the closing brace
    // here, and text after the end of the object in the next one.
    writeConfig("trailing", "{\"devicename\":\"Trailing\",\"general\":[],}\n");
    writeConfig("annotated", "{\"devicename\":\"Annotated\"}\n# written by hand\n");
    const auto bare = writeConfig("bare", "\"KV-20\"");
    const auto broken = writeConfig("broken", "{\n  \"devicename\": \"Broken\"\n  \"protocol\": 1\n}");
    const auto empty = writeConfig("empty", "");
    // All 300 brackets are on one line and 256 levels are allowed, so the 257th, at column 257, is
    // the one reported.
    const auto deep = writeConfig("deep", std::string(300, '[') + std::string(300, ']'));
    // A model folder without a config.json, which has to be logged as well and not passed over in
    // silence.
    devices.getChildFile("none").createDirectory();
    const auto none = devices.getChildFile("none/config.json").getFullPathName();
    // Starts from an empty log, so that the lines counted below come from this one call of
    // loadDevices.
    Stompdeck::Log::getLogFile().deleteFile();

    // Receives raw pointers that belong to the test. The names are copied out and the devices
    // deleted before the first check.
    juce::Array<Device*> loaded;
    Stompdeck::loadDevices(devices, loaded);
    juce::StringArray names;
    for (auto* device : loaded)
        names.add(device->devicename);
    for (auto* device : loaded)
        delete device;
    // The order in which a directory lists its entries is not fixed, so the names are sorted
    // before they are compared.
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(","), "Annotated,Plain,Trailing");

    const auto log = juce::StringArray::fromLines(Stompdeck::Log::getLogFile().loadFileAsString());
    struct Expected
    {
        juce::String path;
        juce::String ending;
    };
    const Expected expected[] = {
        {bare, " is not valid JSON, line 1, column 1: Expected '{' or '['."},
        {broken, " is not valid JSON, line 3, column 3: Expected ',' or '}'."},
        {empty, " is not valid JSON, line 1, column 1: Expected '{' or '['."},
        {deep, " is not valid JSON, line 1, column 257: Nested deeper than 256 levels."},
        {none, " is not exists or a directory."},
    };
    // Counts the lines that mention any description. Five for the five skipped folders means that
    // the three models that loaded left none.
    int configLines = 0;
    for (const auto& line : log)
        configLines += line.contains("/config.json") ? 1 : 0;
    EXPECT_EQ(configLines, static_cast<int>(std::size(expected))) << log.joinIntoString("\n");
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.path);
        int found = 0;
        // The line has to end with the path and the reason together, so a reason logged for the
        // wrong model does not count. Whatever the logger puts in front is left open, apart from
        // the "-initialise-" mark.
        for (const auto& line : log)
            if (line.contains("-initialise-") && line.endsWith(e.path + e.ending))
                ++found;
        // Exactly once: 0 would mean a model skipped without a word, and 2 the same fault reported
        // twice.
        EXPECT_EQ(found, 1) << log.joinIntoString("\n");
    }
}
