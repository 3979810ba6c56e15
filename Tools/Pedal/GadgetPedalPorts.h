#pragma once

#include "Pedal/MidiByteStream.h"
#include "Demo/SimulatedPedal.h"

#include <atomic>
#include <thread>

typedef struct _snd_rawmidi snd_rawmidi_t;

// A simulated pedal on a real USB bus: the kernel's USB MIDI gadget (configfs usb_gadget, function
// midi) bound to a UDC, so the host side of the same kernel enumerates it as a USB MIDI device
// whose product string is the pedal's name. The pedal reads and writes the gadget's own rawmidi
// card. A restart unbinds, renames and binds again, as a pedal re-enumerates.
class GadgetPedalPorts : public PedalPorts
{
public:
    // udc: "dummy_udc.0" and so on; the host sees that many ports it can read from and write to.
    // Throws std::runtime_error when the gadget cannot be made.
    explicit GadgetPedalPorts(const juce::String& udc, int hostReadablePorts = 1, int hostWritablePorts = 1);
    ~GadgetPedalPorts() override;

    void plug(const juce::String& name, Receiver receiver) override;
    void unplug() override;
    void send(const juce::MidiMessage& message) override;

    // The root of the gadget framework; tests may point it elsewhere.
    static juce::File configRoot() { return juce::File("/sys/kernel/config/usb_gadget"); }

private:
    const juce::String udc;
    const juce::String cardId;
    const juce::File gadget;
    std::mutex stateLock; // plug and unplug
    std::mutex outputLock;
    snd_rawmidi_t* input = nullptr;
    snd_rawmidi_t* output = nullptr;
    std::atomic<bool> stopping{false};
    std::thread reader;

    void write(const juce::String& relativePath, const juce::String& text) const;
    void read(Receiver receiver);
    // Ends the reader, closes the card and unbinds the gadget; stateLock held.
    void stop();
    void closeCard();
};
