#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

// What the application remembers of its own use, in window.json in the state folder: the main
// window's place, the tab last shown for each model and the folder each chooser last went to.
//   {"format": 1, "window": [x, y, width, height], "tabs": {"KV-20": "PATTERN"},
//    "folders": {"preset": "/home/me/presets", "syx": "/home/me", "download": "/tmp"}}
struct WindowMemory
{
    std::optional<juce::Rectangle<int>> window;
    std::map<juce::String, juce::String> tabs;
    std::map<juce::String, juce::String> folders;

    static constexpr int format = 1;
    static constexpr const char* fileName = "window.json";
    static constexpr juce::int64 maxFileBytes = 64 * 1024;
    // The tabs a page may open on, and the choosers whose folders are kept.
    static const juce::StringArray tabNames;
    static const juce::StringArray chooserNames;

    juce::String toJson() const;
    // The memory in the bytes; none and why when they are not one (a window of no size, a tab or
    // a chooser of another name, a folder that is not an absolute path).
    static std::optional<WindowMemory> read(const void* data, size_t size, juce::String& problem);

    // Where a window remembered at these bounds opens among the screens' areas: its place when a
    // strip of its title bar (titleBar high, at least grip wide) lies on one of them; none when it
    // would be off every screen.
    static std::optional<juce::Point<int>> placeOn(const juce::Rectangle<int>& remembered,
                                                   const juce::Array<juce::Rectangle<int>>& screens,
                                                   int titleBar = 30, int grip = 100);
};
