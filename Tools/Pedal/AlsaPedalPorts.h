#pragma once

#include "Demo/SimulatedPedal.h"

#include <atomic>
#include <thread>

typedef struct _snd_seq snd_seq_t;

// A simulated pedal on the ALSA sequencer, named as the kernel names a USB pedal: a client named
// after the pedal with one port "<name> MIDI 1" that both sends and receives.
class AlsaPedalPorts : public PedalPorts
{
public:
    ~AlsaPedalPorts() override;
    void plug(const juce::String& name, Receiver receiver) override;
    void unplug() override;
    void send(const juce::MidiMessage& message) override;

private:
    std::mutex stateLock;
    std::mutex outputLock;
    snd_seq_t* seq = nullptr;
    int port = -1;
    std::atomic<bool> stopping{false};
    std::thread reader;

    void read(Receiver receiver);
    // Ends the reader and closes the client; stateLock held.
    void stop();
};
