#pragma once

#include "Catalogue/Device.h"
#include "Catalogue/StompdeckConstants.h"

#include <map>
#include <optional>

// What this application last sent to one pedal, which the pedal cannot be asked for: each
// control's position by its option's name, and the pattern edits that never reached it. Its file
// is one small JSON object:
//   {"format": 1, "model": "KV-20", "pedal": "usb-1-1.2",
//    "controls": {"level": 40, "sync": 1},
//    "patterns": [{"number": 3, "steps": [8, ...], "masks": ["0xff", ...]}]}
struct PedalMemory
{
    juce::String model;
    juce::String pedal;
    std::map<juce::String, double> positions;
    std::map<std::int64_t, Stompdeck::PatterAnimationData> unsentPatterns;

    static constexpr int format = 1;
    // Far above a real one: a few dozen controls and 23 patterns take some kilobytes.
    static constexpr juce::int64 maxFileBytes = 256 * 1024;

    juce::String toJson() const;

    // The memory in these bytes when it is one of model's, for that pedal, with every control a
    // setting of model at a position it can take and every pattern whole; else none and why.
    static std::optional<PedalMemory> read(const void* data, size_t size, const Device& model,
                                           const juce::String& pedal, juce::String& problem);

    // The file's name for a pedal of a model: both made safe for a file name.
    static juce::String fileNameFor(const juce::String& model, const juce::String& pedal);
};
