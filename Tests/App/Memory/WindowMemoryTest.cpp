/*
 * Checks the remembered state of the window: its bounds, a tab for each model and a folder for
 * each chooser, written as JSON and read back, or refused as a whole with a reason. A separate
 * rule, which needs no file, decides from the bounds and the present screens whether the
 * remembered place can still be used.
 */
#include <gtest/gtest.h>

#include "Memory/WindowMemory.h"

namespace
{
std::optional<WindowMemory> read(const juce::String& text, juce::String& problem)
{
    return WindowMemory::read(text.toRawUTF8(), text.getNumBytesAsUTF8(), problem);
}
} // namespace

TEST(WindowMemory, WhatIsWrittenReadsBackTheSame)
{
    WindowMemory memory;
    // The negative x has to survive, as a screen may lie to the left of the main one.
    memory.window = WindowBounds{-1200, 40, 1440, 900};
    memory.tabs = {{"KV-20", "PATTERN"}, {"SD-Echo", "UPDATE"}};
    memory.folders = {{"preset", "/home/me/presets"}, {"download", "/tmp"}};
    juce::String problem;
    const auto back = read(memory.toJson(), problem);
    ASSERT_TRUE(back.has_value()) << problem;
    EXPECT_EQ(back->window, memory.window);
    EXPECT_EQ(back->tabs, memory.tabs);
    EXPECT_EQ(back->folders, memory.folders);
}

TEST(WindowMemory, AFileThatIsNotOneIsRefused)
{
    // The cases with tabs or folders have no window and still fail for their own reason, so a
    // window is not required. 99999999 is a whole number, yet it is refused, so the check limits
    // the size as well.
    const std::pair<const char*, const char*> cases[] = {
        {"", "it is empty"},
        {R"({"format": 1, "window": [0, 0)", "it is not JSON"},
        {R"([1])", "it is not a JSON object"},
        {R"({"format": "1"})", "it is not of format 1"},
        {R"({"format": 1, "window": [0, 0, 100]})", "its window is not four whole numbers"},
        {R"({"format": 1, "window": [0, 0, 100, 1.5]})", "its window is not four whole numbers"},
        {R"({"format": 1, "window": [0, 99999999, 100, 100]})", "its window is not four whole numbers"},
        {R"({"format": 1, "window": [0, 0, 0, 100]})", "its window has no size"},
        {R"({"format": 1, "tabs": {"KV-20": "BACK"}})", "\"BACK\" is no tab"},
        {R"({"format": 1, "tabs": {"KV-20": 1}})", "its tabs hold a value that is not a text"},
        {R"({"format": 1, "tabs": []})", "its tabs are not an object"},
        {R"({"format": 1, "folders": {"syx": "relative/folder"}})", "the syx folder is not an absolute path"},
        {R"({"format": 1, "folders": {"fonts": "/usr"}})", "\"fonts\" is none of its choosers"},
    };
    for (const auto& [text, reason] : cases)
    {
        SCOPED_TRACE(text);
        juce::String problem;
        EXPECT_FALSE(read(text, problem).has_value());
        EXPECT_TRUE(problem.startsWith(reason)) << problem;
    }
}

// The window opens where it was when its title bar can still be grabbed on a screen.
TEST(WindowMemory, APlaceOffEveryScreenIsIgnored)
{
    // The screens stand side by side and cover x from 0 to 1920 and from 1920 to 3200.
    const std::vector<WindowBounds> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    // The visible width follows from the edges: -1340 + 1440 = 100 is enough, while -1380 + 1440 =
    // 60 and 3200 - 3150 = 50 are not, so the least width accepted lies above 60 and is at most
    // 100. A top at 1070 leaves 10 rows on the first screen, which is too little.
    const struct
    {
        WindowBounds window;
        bool kept;
    } cases[] = {
        {{100, 100, 1440, 900}, true},
        {{2000, 50, 1440, 900}, true},   // on the second screen, its right part beyond it
        {{-1340, 10, 1440, 900}, true},  // 100 pixels of its title bar on the first
        {{-1380, 10, 1440, 900}, false}, // only 60
        {{100, -20, 1440, 900}, false},  // its title bar above the top
        {{100, 1070, 1440, 900}, false}, // below the bottom
        {{5000, 100, 1440, 900}, false}, // a screen since unplugged
        {{3150, 100, 1440, 900}, false}, // 50 pixels on the second
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.window.toString());
        EXPECT_EQ(WindowMemory::reachable(c.window, screens), c.kept);
    }
}
