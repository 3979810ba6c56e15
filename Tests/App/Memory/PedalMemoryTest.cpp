/*
 * Checks the JSON text that holds a pedal's control positions and unsent patterns: it reads back
 * equal to what was written, and it is refused with a reason when it is damaged or belongs to
 * another model or pedal. Both reading tests parse the KV-20 model from its config.json in the
 * source tree and pass the text through read for the pedal usb-9-1. The model supplies the control
 * names and ranges, so a change to that config.json can change the results here. File names are
 * checked on their own, without a model.
 */
#include <gtest/gtest.h>

#include "Catalogue/JsonReader.h"
#include "Memory/PedalMemory.h"

namespace
{
std::unique_ptr<Device> kv20()
{
    auto json =
        Device::parseJsonFile(juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/KV-20/config.json"));
    juce::File folder;
    return std::unique_ptr<Device>(Device::parse(json, folder));
}

// The length is counted in UTF-8 bytes without the closing null, so an empty text arrives with
// length 0.
std::optional<PedalMemory> read(const juce::String& text, const Device& model, juce::String& problem)
{
    return PedalMemory::read(text.toRawUTF8(), text.getNumBytesAsUTF8(), model, "usb-9-1", problem);
}
} // namespace

TEST(PedalMemory, WhatIsWrittenReadsBackTheSame)
{
    const auto model = kv20();
    PedalMemory memory;
    memory.model = "KV-20";
    memory.pedal = "usb-9-1";
    // The tempo of 300 lies past 127, so holding every control to seven bits would fail here.
    memory.positions = {{"level", 40}, {"depth", 100}, {"sync", 1},
                        {"shape", 3},  {"engage", 1},  {"tempo", 300}};
    Stompdeck::PatterAnimationData pattern;
    pattern.number = 3;
    // The first and fourth masks do not fit a signed 64-bit integer, so they show that the top bit
    // survives the trip through JSON. The first row pairs a full mask with 64 steps, one for each
    // bit.
    pattern.patterns = {0xFFFFFFFFFFFFFFFFull, 0, 1, 0x8000000000000000ull, 5, 6, 7, 8};
    pattern.steps = {64, 1, 2, 3, 4, 5, 6, 7};
    memory.unsentPatterns[3] = pattern;
    juce::String problem;
    const auto back = read(memory.toJson(), *model, problem);
    ASSERT_TRUE(back.has_value()) << problem;
    EXPECT_EQ(back->positions, memory.positions);
    EXPECT_EQ(back->unsentPatterns, memory.unsentPatterns);
}

// Anything but a whole memory of this model and pedal is refused, with a reason for the log line.
TEST(PedalMemory, AFileThatIsNotAWholeMemoryOfThisPedalIsRefused)
{
    const auto model = kv20();
    // These members are right, so a case built on them fails for what it adds. The object is left
    // open, and the case brings the closing brace.
    const juce::String head = R"({"format": 1, "model": "KV-20", "pedal": "usb-9-1", )";
    // Several cases sit just beside a valid value: shape 4 is refused while 3 reads back above,
    // and the text "40" is refused although the number 40 is accepted. The last mask,
    // 0x10000000000000000, is 2 to the power of 64, one more than 64 bits can hold.
    const std::pair<juce::String, const char*> cases[] = {
        {"", "it is empty"},
        {head + R"("controls": {"level": 4)", "it is not JSON"},
        {"level=40", "it is not JSON"},
        {"[1, 2]", "it is not a JSON object"},
        {R"({"format": 2, "model": "KV-20", "pedal": "usb-9-1", "controls": {}})", "it is not of format 1"},
        {R"({"format": 1, "model": "SD-Echo", "pedal": "usb-9-1", "controls": {}})",
         "it is of SD-Echo, not KV-20"},
        {R"({"format": 1, "model": "KV-20", "pedal": "usb-9-2", "controls": {}})", "it is of another pedal"},
        {head + R"("controls": {"level": 128}})", "128 is out of the range of level"},
        {head + R"("controls": {"level": -1}})", "-1 is out of the range of level"},
        {head + R"("controls": {"level": "40"}})", "40 is out of the range of level"},
        {head + R"("controls": {"shape": 4}})", "4 is out of the range of shape"},
        {head + R"("controls": {"sync": 0.5}})", "0.5 is out of the range of sync"},
        {head + R"("controls": {"syncled": 0}})", "\"syncled\" is no control of KV-20"},
        {head + R"("controls": {"LEVEL": 4}})", "\"LEVEL\" is no control of KV-20"},
        {head + R"("controls": {}, "patterns": [{"number": 3, "steps": [1], "masks": ["0x1"]}]})",
         "pattern 3 has not eight rows"},
        {head + R"("controls": {}, "patterns": [{"number": 3, "steps": [0,1,1,1,1,1,1,1],
           "masks": ["0x1","0x1","0x1","0x1","0x1","0x1","0x1","0x1"]}]})",
         "pattern 3 has a row that is not one"},
        {head + R"("controls": {}, "patterns": [{"number": 3, "steps": [1,1,1,1,1,1,1,1],
           "masks": ["0x1","0x1","0x1","0x1","0x1","0x1","0x1","0x10000000000000000"]}]})",
         "pattern 3 has a row that is not one"},
        {head + R"("controls": {}, "patterns": {}})", "its patterns are not a list"},
        {head + R"("controls": [], "patterns": []})", "it has no controls"},
    };
    for (const auto& [text, reason] : cases)
    {
        SCOPED_TRACE(text);
        // A fresh text for each case keeps an earlier reason from passing for this one.
        juce::String problem;
        EXPECT_FALSE(read(text, *model, problem).has_value());
        EXPECT_TRUE(problem.startsWith(reason)) << problem;
    }
}

TEST(PedalMemory, FileNamesAreSafeAndApartPerModelAndPedal)
{
    EXPECT_EQ(PedalMemory::fileNameFor("KV-20", "usb-1-1.2"), "KV-20_usb-1-1.2.json");
    // Slash and colon become underscores, so the result is one file name and not a path: "../x"
    // gives ".._x" and "port:a/b" gives "port_a_b".
    EXPECT_EQ(PedalMemory::fileNameFor("../x", "port:a/b"), ".._x_port_a_b.json");
    EXPECT_NE(PedalMemory::fileNameFor("KV-20", "usb-1-1"), PedalMemory::fileNameFor("KV-20", "usb-1-2"));
}
