#include "Controller/PedalLineup.h"

juce::String PedalLineup::keyOf(const Pedal& pedal)
{
    return pedal.identity.isLasting() ? pedal.identity.location : "port " + pedal.identifier;
}

juce::String PedalLineup::labelOf(const Pedal& pedal)
{
    auto label =
        pedal.identity.isLasting()
            ? "USB " + pedal.identity.location.fromFirstOccurrenceOf(PedalIdentity::usbPrefix, false, false)
            : pedal.portName;
    if (pedal.version.isNotEmpty())
        label << "  v" << pedal.version;
    return label;
}

const juce::Array<PedalLineup::Tile>& PedalLineup::update(const juce::Array<Pedal>& now)
{
    std::map<juce::String, const Pedal*> present;
    for (const auto& pedal : now)
        if (pedal.device != nullptr && pedal.identifier.isNotEmpty())
            present.emplace(keyOf(pedal), &pedal);

    // A pedal that left gives up its place; one that came is put last.
    juce::StringArray kept;
    for (const auto& key : order)
        if (present.count(key) != 0)
            kept.add(key);
    for (const auto& pedal : now)
        if (const auto key = keyOf(pedal); present.count(key) != 0 && !kept.contains(key))
            kept.add(key);
    order = kept;
    if (!order.contains(chosenKey))
        chosenKey = {};

    std::map<const Device*, int> perModel;
    for (const auto& [key, pedal] : present)
        ++perModel[pedal->device];
    tiles.clearQuick();
    identifierOf.clear();
    for (const auto& key : order)
    {
        const auto& pedal = *present[key];
        identifierOf[key] = pedal.identifier;
        tiles.add(
            {pedal.identifier, pedal.device, perModel[pedal.device] > 1 ? labelOf(pedal) : juce::String()});
    }
    return tiles;
}

void PedalLineup::choose(const juce::String& identifier)
{
    for (const auto& [key, now] : identifierOf)
        if (now == identifier)
            chosenKey = key;
}

juce::String PedalLineup::chosenIdentifier() const
{
    if (const auto found = identifierOf.find(chosenKey);
        chosenKey.isNotEmpty() && found != identifierOf.end())
        return found->second;
    return tiles.isEmpty() ? juce::String() : tiles.getFirst().identifier;
}
