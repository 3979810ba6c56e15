/*
 * Checks how JSON text is read through Device::parseJsonText and the Stompdeck::Json functions,
 * partly against fixed expected values and partly against JUCE's own parser run on the same bytes.
 * The helpers at the top build inputs (byte blocks, objects with many keys, UTF-16 text) and bring
 * both parsers' errors into one form so that they can be compared as strings. A void value stands
 * for refused text throughout, so the tests look at isVoid before or instead of the contents. The
 * tests share no mutable state and can run in any order.
 */
#include "Catalogue/Device.h"
#include "Catalogue/JsonReader.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace
{
juce::MemoryBlock blockOf(const std::string& text)
{
    // Passing the size keeps zero bytes inside the text, which the UTF-16 and embedded NUL cases
    // depend on; a plain C string would end at the first one.
    return juce::MemoryBlock(text.data(), text.size());
}

juce::String utf8(const char* text)
{
    // The plain const char* constructor of juce::String is meant for ASCII, so text with bytes
    // above 0x7f has to be marked as UTF-8.
    return juce::String(juce::CharPointer_UTF8(text));
}

// The framework's reading of the same bytes, as juce::JSON::parse reads a file.
struct FrameworkReading
{
    juce::Result result = juce::Result::ok();
    juce::var value;
};

FrameworkReading frameworkRead(const std::string& bytes)
{
    FrameworkReading reading;
    // createStringFromData recognises UTF-16 and UTF-8 byte order marks, so the marked cases reach
    // the framework's parser as ordinary text. The value starts void and stays so when parsing
    // fails.
    reading.result = juce::JSON::parse(
        juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size())), reading.value);
    return reading;
}

// Our error in the framework's words: "line:column: error: message".
juce::String frameworkStyle(const Stompdeck::Json::Reading& reading)
{
    return juce::String(reading.line) + ":" + juce::String(reading.column) + ": error: " + reading.error;
}

// {"key0":0,"key1":1,...} with `keys` different keys, then `tail` before the closing brace.
std::string objectOfKeys(int keys, const std::string& tail = "")
{
    // With keys = 2 and no tail this gives {"key0":0,"key1":1}. A tail that adds a member must
    // bring its own leading comma.
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i > 0 ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    return text + tail + "}";
}

std::string utf16(bool bigEndian, const std::string& ascii)
{
    // The byte order mark comes first, then two bytes per character with the zero byte before or
    // after it: "[" is 00 5b in big-endian and 5b 00 in little-endian. This holds for ASCII input
    // alone.
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}
} // namespace

TEST(JsonTextTest, NestingDeeperThanTheLimitIsInvalidWithoutExhaustingTheStack)
{
    const int deep = 100000;
    const std::string deepArrays(deep, '[');
    std::string deepObjects;
    for (int i = 0; i < deep; ++i)
        deepObjects += "{\"a\":";
    // Unlike the two unclosed texts, this one has matching brackets, so its depth is the one
    // reason to refuse it.
    const std::string closedDeep = std::string(deep, '[') + std::string(deep, ']');

    const std::string* texts[] = {&deepArrays, &deepObjects, &closedDeep};
    for (const auto* text : texts)
    {
        auto json = Device::parseJsonText(blockOf(*text));
        EXPECT_TRUE(json.isVoid());
        auto folder = testTempRoot();
        // The unique_ptr takes over whatever parse returns, so a device returned by mistake fails
        // the test without leaking.
        EXPECT_EQ(std::unique_ptr<Device>(Device::parse(json, folder)), nullptr);
    }

    const auto nested = [](int depth)
    { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    // The limit is inclusive: maxJsonDepth levels are read, and one more makes the whole text void
    // rather than cutting it short.
    const auto atLimit = Device::parseJsonText(blockOf(nested(Device::maxJsonDepth)));
    ASSERT_TRUE(atLimit.isArray());
    EXPECT_TRUE(Device::parseJsonText(blockOf(nested(Device::maxJsonDepth + 1))).isVoid());

    // Walks down the first elements to show that no level was lost. For [[[]]] it counts 1, 2, 3
    // and stops at the empty innermost array. The pointer refers into atLimit, which must outlive
    // the walk.
    auto inner = &atLimit;
    int depth = 1;
    while (inner->size() == 1)
        inner = &(*inner)[0], ++depth;
    EXPECT_EQ(depth, Device::maxJsonDepth);
}

TEST(JsonTextTest, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    struct Case
    {
        std::string bytes; // inside the quotes
        const char* expected;
    };
    // A malformed sequence gives one U+FFFD per byte here: c0 af gives two, the encoded surrogate
    // ed a0 80 three. A lone c3 must not swallow the closing quote after it, or the object would
    // not parse. Well-formed text passes unchanged. "A\xff" and "B" are separate literals because
    // B is a hex digit and would join the escape.
    const Case cases[] = {
        {"A\xff"
         "B",
         "A\xef\xbf\xbd"
         "B"},
        {"\xc3", "\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf8\x88\x80\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const auto json = Device::parseJsonText(blockOf("{\"devicename\":\"" + c.bytes + "\"}"));
        ASSERT_TRUE(json.isObject());
        const auto text = json["devicename"].toString();
        EXPECT_EQ(text, utf8(c.expected));
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), INT_MAX));
    }
}

TEST(JsonTextTest, EscapesDecodeToTheirCharacters)
{
    struct Case
    {
        const char* json; // the string literal, quotes included
        const char* expected;
    };
    // A surrogate pair joins into one character, d83d with de00 making U+1F600, while an unpaired
    // half becomes U+FFFD and the x after it survives. Unknown escapes such as \q just lose the
    // backslash, but \a is the bell character. Raw tabs and newlines are allowed inside strings.
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\n\t\r\b\f")", "\n\t\r\b\f"},
        {R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\ud800x")", "\xef\xbf\xbdx"},
        {R"("\udc00")", "\xef\xbf\xbd"},
        {R"("\x\'\a\q")", "x'\aq"},
        {"\"a\tb\nc\"", "a\tb\nc"},
        {R"('single "quoted"')", "single \"quoted\""},
        {"\"\\\xc3\xa9\"", "\xc3\xa9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // The literal is wrapped in an array because a bare value is refused at the top level.
        // Plain auto copies the element before the temporary array is destroyed; a reference would
        // dangle.
        const auto value = Stompdeck::Json::parse("[" + utf8(c.json) + "]")[0];
        ASSERT_TRUE(value.isString());
        EXPECT_EQ(value.toString(), utf8(c.expected));
    }
    for (const auto* bad : {R"("\u12")", R"("\u0000")", R"("\uD800\u0000")", R"("a\)"})
    {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(Stompdeck::Json::parse("[" + juce::String(bad) + "]").isVoid());
    }
}

TEST(JsonTextTest, NumbersKeepTheirKindWithoutOverflow)
{
    // The kind follows the value: 3000000000 is above 2147483647 and becomes int64, and the long
    // run of nines exceeds int64 and becomes a double. A fraction or exponent gives a double even
    // for a whole result, as -0.5e1 = -5.0. Leading zeros do not count towards the size, so the
    // last number stays an int.
    const auto numbers = Stompdeck::Json::parse(
        juce::String("[-2147483648, 3000000000, 99999999999999999999999, -0.5e1, 0000000000000000000042]"));
    ASSERT_EQ(numbers.size(), 5);
    const auto small = numbers[0];
    // The kind is checked apart from the value because a var converts between number types on a
    // cast, which would hide a wrong kind.
    EXPECT_TRUE(small.isInt());
    EXPECT_EQ(static_cast<int>(small), INT_MIN);
    const auto large = numbers[1];
    EXPECT_TRUE(large.isInt64());
    EXPECT_EQ(static_cast<juce::int64>(large), 3000000000LL);
    const auto longDigits = numbers[2];
    EXPECT_TRUE(longDigits.isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(longDigits), 1e23);
    const auto fraction = numbers[3];
    EXPECT_TRUE(fraction.isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(fraction), -5.0);
    const auto leadingZeros = numbers[4];
    EXPECT_TRUE(leadingZeros.isInt());
    EXPECT_EQ(static_cast<int>(leadingZeros), 42);
}

TEST(JsonTextTest, ByteOrderMarkIsSkippedAndWhatFollowsTheValueIgnored)
{
    const auto withMark = Device::parseJsonText(blockOf("\xef\xbb\xbf{\"devicename\":\"KV-20\"}"));
    ASSERT_TRUE(withMark.isObject());
    EXPECT_EQ(withMark["devicename"].toString(), "KV-20");
    EXPECT_TRUE(Device::parseJsonText(blockOf(" \r\n\t{}\n ")).isObject());

    // The explicit length 3 keeps the trailing zero byte, which a plain literal would drop.
    const std::string after[] = {"{} x", "{}\n{}", "{}\xef\xbb\xbf", std::string("{}\0", 3), "{}}", "{}\xff"};
    for (const auto& text : after)
    {
        SCOPED_TRACE(text);
        const auto json = Device::parseJsonText(blockOf(text));
        ASSERT_TRUE(json.isObject());
        EXPECT_EQ(json.getDynamicObject()->getProperties().size(), 0);
    }
}

// Every text the framework's parser reads, ours reads to the same value; every text it refuses,
// ours refuses with the same message at the same line and column.
TEST(JsonTextTest, AcceptsAndRefusesWhatTheFrameworkDoes)
{
    // The accepted and refused headings are labels for the reader; the loop asks the framework for
    // the expected outcome. Texts with a zero byte need their exact length, 10 and 7 here. Such a
    // byte is harmless after the value but breaks the text inside it. The repeated key7 shows that
    // a key given again does not count towards the key limit.
    const std::string cases[] = {
        // accepted: objects and arrays, and what the framework allows inside and after them
        "{}",
        "[]",
        " \t\r\n\v\f{\"a\" : 1 }",
        "\x1c{}",
        "\xe3\x80\x80{}",
        "{\"a\":1,}",
        "[1,2,]",
        "{\"a\":[1,{\"b\":null},],}",
        "{} and then some text",
        "{}}",
        "[1]]",
        "{}\n{}",
        "[1,2]x[",
        std::string("{}\0garbage", 10),
        "\xef\xbb\xbf{\"a\":1}",
        utf16(false, "{\"a\":[1,2]}"),
        utf16(true, "[true]"),
        "['single', \"double\", 'it\\'s', \"a'b\"]",
        R"(["\x\q\'\a\/\"\\"])",
        "[\"raw\ttab\nand line\"]",
        "[007, -0, 00.5, 1., 1.e2, 1E+2, 2e-1, 12.5e3]",
        "[- 5, -7, - 1.5]",
        "[1 ,2\t,\n3\v]",
        "{\"a\":1,\"b\":2,\"a\":3}",
        "[true,false,null]",
        "[\"caf\xc3\xa9\", \"\\u00e9\"]",
        "{\"devicename\":\"KV-20\",\"general\":[{\"lines\":[{\"options\":[{\"max\":127,},],},],},],}",
        // as many keys as an object may have, one of them given again
        objectOfKeys(Stompdeck::Json::maxObjectKeys, ",\"key7\":-7"),
        // refused: nothing, a bare value, or no object or array first
        "",
        "   \n ",
        "42",
        "-1",
        "\"KV-20\"",
        "true",
        "null",
        "x{}",
        // refused: broken inside
        "{",
        "[",
        "[1,",
        "{\"a\":1,",
        "{\"a\":1",
        "[1",
        "[\"a\"",
        "{\"a\":",
        "{,}",
        "[,]",
        "[1,,2]",
        "{\"a\"}",
        "{\"a\":}",
        "{'a':1}",
        "{a:1}",
        "{\"\":1}",
        "[\"\\u12\"]",
        "[\"\\u12x4\"]",
        "[\"\\u0000\"]",
        "[\"open",
        "[\"a\\",
        "[tru]",
        "[nul]",
        "[truex]",
        "[.5]",
        "[+1]",
        "[1x]",
        "[1.5x]",
        "[1e]",
        "[1e+]",
        "[1.2.3]",
        "[0x10]",
        "[1 2]",
        "{\"a\":1 \"b\":2}",
        "{\"a\":[1,2}",
        std::string("[1,\0 2]", 7),
        "\n\n  [1,\n  x]",
        "[\"\xc3\xa9\xc3\xa9\", x]",
        "{\n  \"devicename\": \"KV-20\"\n  \"protocol\": 1\n}",
        utf16(false, "[x]"),
    };
    for (const auto& text : cases)
    {
        SCOPED_TRACE(text);
        const auto framework = frameworkRead(text);
        const auto ours = Stompdeck::Json::read(text.data(), text.size());
        // Acceptance is judged by the value, not the Result, since the Result can be ok although
        // nothing was read.
        const bool frameworkAccepts = !framework.value.isVoid();
        ASSERT_EQ(ours.ok(), frameworkAccepts)
            << ours.describe() << " / " << framework.result.getErrorMessage();
        if (frameworkAccepts)
        {
            EXPECT_TRUE(ours.value.isObject() || ours.value.isArray());
            // The two parsers build separate objects, so the values are compared as one-line text,
            // which also shows key order and which of two repeated keys won.
            EXPECT_EQ(juce::JSON::toString(ours.value, true), juce::JSON::toString(framework.value, true));
        }
        else
        {
            EXPECT_TRUE(ours.value.isVoid());
            if (framework.result.failed()) // blank text is "no error" to the framework, but no value
            {
                EXPECT_EQ(frameworkStyle(ours), framework.result.getErrorMessage());
            }
        }
        // The same bytes go through Device as well, so its result must match the direct read,
        // refusals included.
        const auto viaDevice = Device::parseJsonText(blockOf(text));
        EXPECT_EQ(juce::JSON::toString(viaDevice, true), juce::JSON::toString(ours.value, true));
    }
}

// Where we part from the framework on purpose: it reads the character after a minus sign as a
// digit ("-x" is -72), has no nesting limit and takes quadratic time over an object's keys.
TEST(JsonTextTest, GuardsRefuseWhatTheFrameworkMisreads)
{
    struct Case
    {
        std::string text;
        std::string ourError;
    };
    const auto tooManyKeys = objectOfKeys(Stompdeck::Json::maxObjectKeys + 1);
    // Keys count from 0, so "key1024" is the 1025th and the first over the limit. find is
    // zero-based and columns start at 1, hence the + 1. The 1024 here and in the message must
    // follow maxObjectKeys if it changes.
    const auto extraKeyColumn = std::to_string(tooManyKeys.find("\"key1024\"") + 1);
    // Columns point at the offending character: x is the third in [-x], and the eighth in the
    // object because spaces after the minus are skipped. The 257th bracket is the first one too
    // deep. The framework's -72 comes from 'x' (120) minus '0' (48).
    const Case cases[] = {
        {"[-x]", "1:3: error: Syntax error in number"},
        {"{\"a\":- x}", "1:8: error: Syntax error in number"},
        {std::string(257, '[') + std::string(257, ']'), "1:257: error: Nested deeper than 256 levels"},
        {tooManyKeys, "1:" + extraKeyColumn + ": error: More than 1024 keys in one object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 20));
        // Makes sure the framework really accepts the text; if it began to refuse one, that case
        // would no longer show a difference.
        EXPECT_FALSE(frameworkRead(c.text).value.isVoid());
        const auto ours = Stompdeck::Json::read(c.text.data(), c.text.size(), Device::maxJsonDepth);
        EXPECT_TRUE(ours.value.isVoid());
        EXPECT_EQ(frameworkStyle(ours), c.ourError.c_str());
    }
}
