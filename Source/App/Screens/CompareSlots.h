#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The A/B comparison of one pedal's page: two slots, each the positions of every setting in
// description order, the preset last applied or saved in it and that preset's positions. One slot
// is live: the page shows it and the pedal holds it. Plain positions, so the rules need no window.
class CompareSlots
{
public:
    enum Slot
    {
        a = 0,
        b = 1
    };
    // A setting's index in description order and the position it is to take.
    using Moves = std::vector<std::pair<size_t, double>>;

    // Both slots hold current; no preset.
    void reset(const std::vector<double>& current);

    Slot getLive() const { return live; }
    // Keeps current in the live slot and makes other live: the settings whose position differs,
    // in description order (nothing when other is already live).
    Moves switchTo(Slot other, const std::vector<double>& current);
    // B takes A's positions and preset. With B live, the settings that then differ from current.
    Moves copyAToB(const std::vector<double>& current);

    // A preset applied or saved in the live slot: its name and the positions it left.
    void markPreset(const juce::String& name, const std::vector<double>& current);
    juce::String presetName() const { return slots[live].preset; }
    // Whether current differs from the live slot's preset (false without one).
    bool isModified(const std::vector<double>& current) const;

private:
    struct Contents
    {
        std::vector<double> positions;
        juce::String preset;
        std::vector<double> presetPositions;
    };
    Contents slots[2];
    Slot live = a;

    static Moves differences(const std::vector<double>& from, const std::vector<double>& to);
};
