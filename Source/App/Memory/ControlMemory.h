#pragma once

#include "Memory/MemoryWriter.h"
#include "Memory/PedalMemory.h"

#include <memory>
#include <optional>

// The memory of the open pedal: what was last sent to it or heard from it, control by control, by
// its model's description, kept in one file per pedal through a writer that gathers the writes.
// Message thread only.
class ControlMemory
{
public:
    ControlMemory(std::shared_ptr<MemoryWriter> writer, Stompdeck::LogFunction log);

    // Reads the pedal's file; one that cannot be used is left alone with a log line, and the pedal
    // starts with nothing known. An empty pedal name keeps nothing on disk.
    void open(const Device& model, const juce::String& pedal);
    // Writes what changed without the gap and forgets the pedal.
    void close();
    bool isOpen() const { return model != nullptr; }
    const Device* getModel() const { return model; }

    // The position a control was last set to, none when it never was.
    std::optional<double> positionOf(const juce::String& optionName) const;
    void remember(const juce::String& optionName, double position);

    // The settings moved by a control change from the pedal on that number, with their new
    // positions: a control of one number takes the value; one of two numbers (low seven bits on
    // its second, high seven on its first) takes that half, the other half kept.
    juce::Array<std::pair<const Device::Option*, double>> fromPedal(int number, int value) const;
    // The setting whose control numbers are these, and the position that sends value; none when no
    // setting has them or no position sends it.
    std::optional<std::pair<const Device::Option*, double>> settingFor(const juce::Array<int>& numbers,
                                                                       int value) const;

    // The pattern edits that never reached the pedal (those of one grid: the last kept replaces
    // the others), kept until they are taken back or forgotten.
    void keepUnsentPattern(const Stompdeck::PatterAnimationData& pattern);
    std::optional<Stompdeck::PatterAnimationData> takeUnsentPattern();
    void forgetUnsentPatterns();

private:
    void changed();

    std::shared_ptr<MemoryWriter> writer;
    Stompdeck::LogFunction log;
    const Device* model = nullptr;
    juce::String fileName; // empty: nothing kept on disk
    PedalMemory memory;
};
