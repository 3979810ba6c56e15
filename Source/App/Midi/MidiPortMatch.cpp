/*
 * Decides which ports belong to a model and which input goes with which output. describe asks the
 * platform for the owner of each port and marks the first port of each owner; belongsTo and
 * pairByDevice then work from those records alone, without the platform. The marks depend on list
 * order.
 */
#include "Midi/MidiPortMatch.h"

#include <set>

bool MidiPortMatch::belongsTo(const Port& port, const juce::String& modelName)
{
    // Without this an unnamed port would match an empty model name.
    if (modelName.isEmpty())
        return false;
    return port.info.name.equalsIgnoreCase(modelName) ||
           (port.firstOfOwner && port.owner.id.isNotEmpty() && port.owner.name.equalsIgnoreCase(modelName));
}

juce::Array<MidiPortMatch::Port> MidiPortMatch::describe(const juce::Array<juce::MidiDeviceInfo>& ports,
                                                         MidiPlatform& platform)
{
    juce::Array<Port> result;
    std::set<juce::String> seenOwners;
    for (const auto& info : ports)
    {
        Port port{info, platform.getPortOwner(info.identifier), false};
        // insert reports true only for an id not seen before, so owners a, a, b give true, false,
        // true. A port without an owner id stays unmarked and can match by its own name only.
        port.firstOfOwner = port.owner.id.isNotEmpty() && seenOwners.insert(port.owner.id).second;
        result.add(std::move(port));
    }
    return result;
}

juce::Array<MidiPortMatch::Pair> MidiPortMatch::pairByDevice(const juce::Array<Port>& inputs,
                                                             const juce::Array<Port>& outputs)
{
    juce::Array<Pair> pairs;
    // One flag per output, so an output joins at most one pair even when several inputs fit it.
    std::vector<bool> taken(static_cast<size_t>(outputs.size()), false);
    const auto take = [&](const Port& input, const auto& partOfSameDevice)
    {
        for (int i = 0; i < outputs.size(); ++i)
        {
            if (taken[static_cast<size_t>(i)] || !partOfSameDevice(outputs.getReference(i)))
                continue;
            taken[static_cast<size_t>(i)] = true;
            pairs.add({input, outputs.getReference(i)});
            return true;
        }
        return false;
    };
    for (const auto& input : inputs)
    {
        if (input.info.identifier.isEmpty())
            continue;
        if (take(input, [&](const Port& output) { return output.info.identifier == input.info.identifier; }))
            continue;
        take(input,
             [&](const Port& output)
             {
                 return input.owner.id.isNotEmpty() && output.owner.id == input.owner.id &&
                        output.info.name == input.info.name;
             });
    }
    return pairs;
}
