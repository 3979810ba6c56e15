#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

// A window's or a screen's area in desktop pixels (the memory lives below the graphics).
struct WindowBounds
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowBounds&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    juce::String toString() const;
};

// What the application remembers of its own use, in window.json in the state folder: the main
// window's place, the tab last shown for each model and the folder each chooser last went to.
//   {"format": 1, "window": [x, y, width, height], "tabs": {"KV-20": "PATTERN"},
//    "folders": {"preset": "/home/me/presets", "syx": "/home/me", "download": "/tmp"}}
struct WindowMemory
{
    std::optional<WindowBounds> window;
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

    // Whether a window at these bounds may open there: a strip of its title bar (titleBar high, at
    // least grip wide) lies on one of the screens' areas; not when it would be off every screen.
    static bool reachable(const WindowBounds& remembered, const std::vector<WindowBounds>& screens,
                          int titleBar = 30, int grip = 100);
};
