#pragma once

#include "Midi/MidiPlatform.h"

#include <memory>

// An input port read straight from the ALSA sequencer: a client and port of our own subscribed
// to the source, its events turned back into bytes and split by MidiStreamSplitter, so a SysEx
// that never ends is dropped past the limit instead of growing without bound in the framework's
// concatenator. Null when the sequencer or the source cannot be opened.
std::unique_ptr<MidiPlatform::InputPort> openSequencerInput(int client, int port,
                                                            juce::MidiInputCallback* callback);
