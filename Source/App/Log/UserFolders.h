#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Where the program keeps the user's files, as the XDG base directory rules place them: each
// folder from its variable when that holds an absolute path, else from its default under home.
namespace Stompdeck::UserFolders
{
// A variable's value, empty when unset.
using Environment = std::function<juce::String(const char* name)>;

struct Places
{
    juce::File config;     // $XDG_CONFIG_HOME/Stompdeck, ~/.config/Stompdeck: cloud.json
    juce::File state;      // $XDG_STATE_HOME/Stompdeck, ~/.local/state/Stompdeck
    juce::File log;        // stompdeck.log in the state folder
    juce::File keptImages; // the state folder: cleaners empty caches, a pedal may wait in its boot loader
    // Where earlier versions put them, moved from once.
    juce::File oldLog;        // ~/.config/stompdeck.log
    juce::File oldKeptImages; // $XDG_CACHE_HOME/Stompdeck, ~/.cache/Stompdeck
};

Places placesFor(const Environment& environment, const juce::File& home);
// For the running process and its environment.
Places places();

// Moves the old log and the old kept images (".syx" and ".json") to their places, unless a file
// of the same name is already there, and removes the old folder once empty. One line per moved file.
juce::StringArray moveFromOldPlaces(const Places& places);
} // namespace Stompdeck::UserFolders
