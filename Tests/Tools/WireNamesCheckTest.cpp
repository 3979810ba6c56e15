#include <gtest/gtest.h>

#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

namespace
{
ProcessResult checkWireNames(const juce::File& root)
{
    ProcessRun run;
    run.argv = {STOMPDECK_SOURCE_DIR "/Tools/check-wire-names", root.getFullPathName().toStdString()};
    return runProcess(run);
}
} // namespace

// No code that speaks the wire writes a packet type as a number: the names of the enumeration
// say what a packet does, and a number the vocabulary misses is caught here.
TEST(WireNamesCheck, TheTreeNamesEveryPacketType)
{
    const auto result = checkWireNames(juce::File(STOMPDECK_SOURCE_DIR));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// A planted number is named with its file and line, wherever the wire is spoken; comments,
// strings, model addresses and code that never includes the protocol are passed over.
TEST(WireNamesCheck, APlantedPacketTypeNumberFailsTheCheck)
{
    const auto root = uniqueTempFolder("wire-names");
    const juce::File source(STOMPDECK_SOURCE_DIR);
    const auto enumeration = juce::String("Source/App/Protocol/PacketType.h");
    ASSERT_TRUE(root.getChildFile(enumeration).getParentDirectory().createDirectory());
    ASSERT_TRUE(source.getChildFile(enumeration).copyFileTo(root.getChildFile(enumeration)));
    const auto plant = [&root](const juce::String& path, const juce::String& text)
    {
        const auto file = root.getChildFile(path);
        return file.getParentDirectory().createDirectory() && file.replaceWithText(text);
    };
    ASSERT_TRUE(plant("Source/App/Firmware/Planted.cpp", "// 0x0B is a comment\n"
                                                         "const char* text = \"0x5E\";\n"
                                                         "int address[] = {0x00, 0x01, 0x57};\n"
                                                         "bool last(int type) { return type == 0x0B; }\n"));
    ASSERT_TRUE(plant("Source/App/Screens/Planted.cpp", "#include \"Protocol/MidiMessageBuild.h\"\n"
                                                        "int pattern() { return 0x5e; }\n"));
    ASSERT_TRUE(plant("Source/App/Catalogue/Planted.cpp", "int mask(int c) { return c & 0x07; }\n"));
    ASSERT_TRUE(plant("Fuzz/planted.cpp", "int reply() { return 0x09; }\n"));

    const auto result = checkWireNames(root);
    EXPECT_EQ(result.status, 1);
    const auto lines = juce::StringArray::fromLines(juce::String(result.err).trim());
    EXPECT_EQ(lines.size(), 3) << result.err;
    EXPECT_TRUE(lines.contains("Source/App/Firmware/Planted.cpp:4: 0x0B (name it from "
                               "Source/App/Protocol/PacketType.h)"))
        << result.err;
    EXPECT_NE(result.err.find("Source/App/Screens/Planted.cpp:2: 0x5e"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Fuzz/planted.cpp:1: 0x09"), std::string::npos) << result.err;
}
