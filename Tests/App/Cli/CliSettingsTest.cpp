/*
 * Checks how the set and preset commands turn a value into a MIDI control change, and which input
 * they refuse. Accepted values are compared with the control changes the simulated pedal recorded,
 * and refused ones must leave its received count at zero. A preset file is judged as a whole
 * before its first control is sent.
 */
#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"

namespace Exit = Stompdeck::Cli::Exit;

namespace
{
// Gives the recorded changes on one line as [control number, value] pairs, so that a test can
// compare number, value and order as one string.
juce::String controlChanges(const CliResult& result)
{
    return juce::JSON::toString(result.pedal(0)["controlChanges"], true);
}
} // namespace

// A value by name or number, mapped as the description says, on the control's own number.
TEST(CliSettings, SetSendsTheDescriptionsValueMapping)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string sent;
    };
    const Case cases[] = {
        {{"set", "level", "5"}, "[[7, 5]]"},        // the position itself
        {{"set", "DEPTH", "50"}, "[[12, 63]]"},     // by alias; 1.27 x 50, truncated
        {{"set", "resonance", "2"}, "[[13, 31]]"},  // 12 x 2 + 7
        {{"set", "division", "1/16"}, "[[15, 6]]"}, // a name of the slider, its valuearray entry
        {{"set", "sync", "MIDI"}, "[[18, 127]]"},   // a switch by its name
        {{"set", "sync", "0"}, "[[18, 0]]"},
    };
    for (const auto& c : cases)
    {
        // The value is part of the trace because two cases set sync.
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        const auto result = runCli(c.arguments, "KV-20");
        EXPECT_EQ(result.status(), Exit::ok) << result.err();
        EXPECT_EQ(result.out(), "");
        EXPECT_EQ(controlChanges(result), juce::String(c.sent));
    }
}

TEST(CliSettings, UnknownNamesAndOutOfRangeValuesSendNothing)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string errHas;
    };
    // 128 is one above the top of level. "-1" must be read as a value and not as an option, hence
    // the range message. "nan" needs a refusal of its own, since it compares false with both ends
    // of a range. For division a plain number is a position from 0 to 5, so 6 is refused even
    // though 6 is the value sent for "1/16".
    const Case cases[] = {
        {{"set", "volume", "5"}, "unknown parameter \"volume\" for KV-20; its parameters: level, depth"},
        {{"set", "level", "128"}, "128 is out of range for level: 0 to 127"},
        {{"set", "level", "-1"}, "out of range"},
        {{"set", "level", "5x"}, "\"5x\" is not a value of level"},
        {{"set", "level", "nan"}, "is not a value of level"},
        {{"set", "division", "6"}, "out of range for division: 0 to 5 (or one of: 1/4, 1/8"},
        {{"set", "sync", "0.5"}, "out of range for sync"},
        {{"set", "level"}, "usage: set NAME VALUE"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments[1]);
        const auto result = runCli(c.arguments, "KV-20");
        EXPECT_EQ(result.status(), Exit::usage);
        EXPECT_TRUE(result.err().contains(c.errHas)) << result.err();
        EXPECT_EQ(result.received(0), 0);
    }
}

TEST(CliSettings, PresetApplySendsEveryControlOfTheFile)
{
    const auto preset =
        juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/KV-20/presets/Slow-Sweep.json");
    const auto result = runCli({"preset", "apply", path(preset)}, "KV-20");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    // Depth 80 gives 101.6, cut to 101, and resonance 6 gives 79. Only the first three pairs are
    // compared, which also fixes their order.
    const auto sent = controlChanges(result);
    // level 100, depth 80 (x 1.27), resonance 6 (x 12 + 7), as the editor sends them.
    EXPECT_TRUE(sent.startsWith("[[7, 100], [12, 101], [13, 79],")) << sent;
    EXPECT_TRUE(result.err().contains("settings applied from Slow-Sweep.json")) << result.err();
}

TEST(CliSettings, BadPresetFilesSendNothing)
{
    const auto folder = uniqueTempFolder("presets");
    // The files share one folder, so each needs a different name.
    const auto write = [&](const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithText(text);
        return path(file);
    };
    // The valid level comes before the bad depth. A program that sent each command as it read it
    // would already have sent level 64, and the received count would not be zero.
    const auto outOfRange = write("loud.json", R"({"devicename": "KV-20", "commands": [
        {"name": "level", "value": 64}, {"name": "depth", "value": 400}]})");
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string errHas;
    };
    // "bad.json" breaks off in the middle and "list.json" is valid JSON of the wrong shape; both
    // get the same message. The SD-Echo preset is a shipped file, so it is refused for its model
    // and not for its form.
    const Case cases[] = {
        {{"preset", "apply", "none.json"}, Exit::badFile, "none.json: no such file"},
        {{"preset", "apply", write("bad.json", "{\"devicename\": ")}, Exit::badFile, "not a preset file"},
        {{"preset", "apply", write("list.json", "[1, 2]")}, Exit::badFile, "not a preset file"},
        {{"preset", "apply",
          path(juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/SD-Echo/presets/Slapback.json"))},
         Exit::badFile,
         "this preset is for SD-Echo, not for KV-20"},
        {{"preset", "apply", outOfRange}, Exit::badFile, "400 is out of range for depth: 0 to 100"},
        {{"preset", "export", "out.json"}, Exit::usage, "the pedal cannot be asked for its settings"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        const auto result = runCli(c.arguments, "KV-20");
        EXPECT_EQ(result.status(), c.status) << result.err();
        EXPECT_TRUE(result.err().contains(c.errHas)) << result.err();
        EXPECT_EQ(result.received(0), 0);
    }
}
