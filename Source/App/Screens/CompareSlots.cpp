/*
 * Keeps two sets of positions and works out which settings must move when the live set changes.
 * The live slot's stored positions lag behind the page, so callers pass in the current ones and
 * apply the returned moves themselves.
 */
#include "Screens/CompareSlots.h"

void CompareSlots::reset(const std::vector<double>& current)
{
    for (auto& slot : slots)
        slot = {current, {}, {}};
    live = a;
}

CompareSlots::Moves CompareSlots::differences(const std::vector<double>& from, const std::vector<double>& to)
{
    Moves moves;
    for (size_t i = 0; i < to.size(); ++i)
        if (i >= from.size() || from[i] != to[i])
            moves.emplace_back(i, to[i]);
    return moves;
}

CompareSlots::Moves CompareSlots::switchTo(Slot other, const std::vector<double>& current)
{
    if (other == live)
        return {};
    slots[live].positions = current;
    live = other;
    // With current {1, 5} and stored {1, 3} this gives the single move (1, 3).
    return differences(current, slots[live].positions);
}

CompareSlots::Moves CompareSlots::copyAToB(const std::vector<double>& current)
{
    // Brings A up to date first, or B would get positions from before the latest edits.
    if (live == a)
        slots[a].positions = current;
    slots[b] = slots[a];
    return live == b ? differences(current, slots[b].positions) : Moves{};
}

void CompareSlots::markPreset(const juce::String& name, const std::vector<double>& current)
{
    slots[live].preset = name;
    slots[live].presetPositions = current;
}

bool CompareSlots::isModified(const std::vector<double>& current) const
{
    const auto& slot = slots[live];
    return slot.preset.isNotEmpty() && slot.presetPositions != current;
}
