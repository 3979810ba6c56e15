/*
 * Checks that a step pattern can be read from a pedal, to a file or to standard output, and stored
 * again, and that bad input is refused before the pedal receives anything. The round trip compares
 * what "pattern get" gives with the model's factory pattern, then hands the same entry to "pattern
 * put". The refusals start from that factory entry too, changed in one place for each case.
 */
#include "App/Cli/CliFixture.h"

#include "Catalogue/PatternEntry.h"
#include "Cli/ExitCodes.h"

#include <sys/stat.h>

namespace Exit = Stompdeck::Cli::Exit;

namespace
{
// Searches by the "id" field and not by position; gives a void value when no entry has that
// number.
juce::var factoryEntry(int number)
{
    const auto json = Stompdeck::Patterns::loadFactoryPatterns(*shippedModel("KV-20"));
    for (const auto& entry : *json.getArray())
        if (static_cast<int>(entry["id"]) == number)
            return entry;
    return {};
}

// Every call writes to a folder of its own, so several of these files can exist side by side in
// one table of cases.
juce::File writeText(const juce::String& text)
{
    const auto file = uniqueTempFolder("pattern").getChildFile("pattern.json");
    file.replaceWithText(text);
    return file;
}
} // namespace

// What is read is a patterns.json entry; the same file sent back is stored under the new number.
TEST(CliPattern, GetGivesAPatternsJsonEntryThatPutSendsBack)
{
    const auto folder = uniqueTempFolder("pattern-get");
    const auto out = folder.getChildFile("three.json");
    const auto got = runCli({"pattern", "get", "3", "--out", path(out)}, "KV-20:pattern=3");
    ASSERT_EQ(got.status(), Exit::ok) << got.err();
    // With --out the entry goes to the file alone.
    EXPECT_EQ(got.out(), "");
    const auto entry = juce::JSON::parse(out);
    const auto factory = factoryEntry(3);
    EXPECT_EQ(static_cast<int>(entry["id"]), 3);
    // The arrays are compared as one-line JSON text. The masks in "data" are compared one by one
    // in upper case, since hex digits may be written either way.
    EXPECT_EQ(juce::JSON::toString(entry["step"], true), juce::JSON::toString(factory["step"], true));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(entry["data"][i].toString().toUpperCase(), factory["data"][i].toString().toUpperCase())
            << i;

    const auto toStdout = runCli({"pattern", "get", "3"}, "KV-20:pattern=3");
    ASSERT_EQ(toStdout.status(), Exit::ok) << toStdout.err();
    // This must come before the "id" is removed below, because the removal changes the very object
    // that entry refers to.
    EXPECT_EQ(juce::JSON::toString(toStdout.json, true), juce::JSON::toString(entry, true));

    // Under another number the "id" must go (or match).
    entry.getDynamicObject()->removeProperty("id");
    const auto put = runCli({"pattern", "put", "5", path(writeText(juce::JSON::toString(entry)))}, "KV-20");
    ASSERT_EQ(put.status(), Exit::ok) << put.err();
    // The pedal started without patterns, so the list shows that number 5 was stored and nothing
    // else.
    EXPECT_EQ(juce::JSON::toString(put.pedal(0)["patterns"], true), "[5]");
}

TEST(CliPattern, BadInputIsRefusedBeforeAnythingIsSent)
{
    const auto factory = juce::JSON::toString(factoryEntry(3));
    // The factory entry with one change.
    const auto changed = [](const std::function<void(juce::var&)>& change)
    {
        // Writing the entry out and parsing it again gives the change an object of its own to
        // alter.
        auto entry = juce::JSON::parse(juce::JSON::toString(factoryEntry(3)));
        change(entry);
        return path(writeText(juce::JSON::toString(entry)));
    };
    // Three ways to spoil the entry: one row too few, a step count just past the limit of 64, and
    // a mask that starts like a hex number but has no hex digits.
    const auto sevenRows = changed([](juce::var& e) { e["step"].getArray()->removeLast(); });
    const auto past64 = changed([](juce::var& e) { e["step"].getArray()->set(0, 65); });
    const auto badMask = changed([](juce::var& e) { e["data"].getArray()->set(0, "0xZZ"); });
    const auto pipe = uniqueTempFolder("pattern").getChildFile("FIFO");
    // Without the pipe its row would test a missing file instead, so the test stops if it cannot
    // be made.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string errHas;
    };
    // Messages count entries from 1, so the changes made at index 0 are reported as "entry 1". The
    // factory entry carries id 3, which is why putting it under 4 is refused.
    const Case cases[] = {
        {"number 12", {"pattern", "get", "12"}, Exit::usage, "not one of 1 to 11"},
        {"number text", {"pattern", "get", "three"}, Exit::usage, "not one of 1 to 11"},
        {"no verb", {"pattern", "list", "3"}, Exit::usage, "usage: pattern get"},
        {"missing file",
         {"pattern", "put", "3", "nothing.json"},
         Exit::badFile,
         "nothing.json: no such file"},
        // Waiting for a writer would hang the command.
        {"a named pipe", {"pattern", "put", "3", path(pipe)}, Exit::badFile, "FIFO: is not a regular file"},
        {"a device", {"pattern", "put", "3", "/dev/zero"}, Exit::badFile, "/dev/zero: is not a regular file"},
        {"not JSON",
         {"pattern", "put", "3", path(writeText("{\"data\": ["))},
         Exit::badFile,
         "not valid JSON"},
        {"wrong shape",
         {"pattern", "put", "3", path(writeText("[1, 2]"))},
         Exit::badFile,
         "not a JSON object"},
        {"seven rows", {"pattern", "put", "3", sevenRows}, Exit::badFile, "\"step\" must be"},
        {"other id", {"pattern", "put", "4", path(writeText(factory))}, Exit::badFile, "\"id\" is 3, not 4"},
        {"steps past 64", {"pattern", "put", "3", past64}, Exit::badFile, "\"step\" entry 1"},
        {"bad mask", {"pattern", "put", "3", badMask}, Exit::badFile, "\"data\" entry 1"},
        {"unwritable out",
         {"pattern", "get", "3", "--out", "/nonexistent/p.json"},
         Exit::badFile,
         "cannot be written"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pedal does hold pattern 3, so a refusal can come only from the arguments or files.
        // That includes the unwritable --out path, which must be noticed before the pedal is
        // asked.
        const auto result = runCli(c.arguments, "KV-20:pattern=3");
        EXPECT_EQ(result.status(), c.status) << result.err();
        EXPECT_TRUE(result.err().contains(c.errHas)) << result.err();
        EXPECT_EQ(result.out(), "");
        EXPECT_EQ(result.received(0), 0);
    }

    // A model without patterns, and a pattern the pedal does not hold.
    const auto echo = runCli({"pattern", "get", "3"}, "SD-Echo");
    EXPECT_EQ(echo.status(), Exit::usage);
    EXPECT_TRUE(echo.err().contains("SD-Echo has no step patterns")) << echo.err();
    // The number is valid, and only the pedal can tell that it holds no such pattern; hence failed
    // and not a usage error.
    const auto empty = runCli({"pattern", "get", "4"}, "KV-20:pattern=3");
    EXPECT_EQ(empty.status(), Exit::failed);
    EXPECT_TRUE(empty.err().contains("nothing was read for pattern 4")) << empty.err();
}
