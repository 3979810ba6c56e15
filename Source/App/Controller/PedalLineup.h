#pragma once

#include "Catalogue/Device.h"
#include "Midi/PedalIdentity.h"

#include <map>

// The carousel's rule: the recognised pedals as tiles in the order they appeared, the chosen one
// kept chosen while it is plugged in (on whatever ports it has now), and on each tile of a model
// plugged in more than once what tells it from its twins.
class PedalLineup
{
public:
    struct Pedal
    {
        juce::String identifier; // its input port
        Device* device = nullptr;
        PedalIdentity identity;
        juce::String portName;
        juce::String version; // once read; empty before
    };

    struct Tile
    {
        juce::String identifier;
        Device* device = nullptr;
        juce::String label; // empty unless another tile shows the same model
    };

    // Takes the pedals plugged in now, in the port list's order; returns the tiles.
    const juce::Array<Tile>& update(const juce::Array<Pedal>& now);
    // The user chose the tile of this input port.
    void choose(const juce::String& identifier);
    // The chosen tile's input port: the one chosen while it is plugged in, else the first tile's.
    juce::String chosenIdentifier() const;
    const juce::Array<Tile>& getTiles() const { return tiles; }

    // "USB 1-1.2" or the port's name, then the version when it was read.
    static juce::String labelOf(const Pedal& pedal);

private:
    juce::StringArray order;                           // the pedals' keys, in the order they appeared
    std::map<juce::String, juce::String> identifierOf; // key to its input port now
    juce::String chosenKey;
    juce::Array<Tile> tiles;

    // A pedal is the same across port changes by its place on the bus; without one, its port.
    static juce::String keyOf(const Pedal& pedal);
};
