#pragma once

#include "Log/Common.h"
#include "Midi/MidiPlatform.h"
#include "Midi/MidiPortMatch.h"

#include <atomic>

// Watches the MIDI ports: every 200 ms it posts a refresh to the message thread, which re-reads
// and pairs the port lists only after the platform said they changed (or once at start-up).
// Entry i of the input list and entry i of the output list are ports of one device.
class MidiDeviceManager : public juce::Thread, public juce::ChangeBroadcaster
{
public:
    using LogFunction = Stompdeck::LogFunction;

    explicit MidiDeviceManager(MidiPlatform& platform, LogFunction log = {});
    ~MidiDeviceManager() override;

    void run() override;

    juce::Array<juce::MidiDeviceInfo>& getCurrentInputDevice() { return currentInputs; }
    juce::Array<juce::MidiDeviceInfo>& getCurrentOutputDevice() { return currentOutputs; }

    // The current pairs with the devices their ports belong to, in the lists' order.
    const juce::Array<MidiPortMatch::Pair>& getCurrentPairs() const { return currentPairs; }
    // The current pair of these two ports, or null.
    const MidiPortMatch::Pair* findPair(const juce::String& inputIdentifier,
                                        const juce::String& outputIdentifier = {}) const;
    // Whether the current input of that identifier is a port of the model of that name.
    bool portBelongsTo(const juce::String& inputIdentifier, const juce::String& modelName) const;
    // The inputs' identifiers as they were before the last change of the listing.
    const juce::StringArray& getPreviousInputIdentifiers() const { return previousInputIds; }

    // First entry whose name equals name exactly; leaves found untouched when there is none.
    static bool findDeviceByNameInList(const juce::String& name,
                                       const juce::Array<juce::MidiDeviceInfo>& list,
                                       juce::MidiDeviceInfo& found);

    bool deviceListChanged = false;
    std::atomic<bool> devicesAvailable{false};

    // The refresh job's state, shared by every manager of the process.
    static std::atomic<bool> runOnceSoftStart;

    // Time between two ticks.
    int tickMs = 200;

private:
    MidiPlatform& platform;
    LogFunction log;
    juce::Array<juce::MidiDeviceInfo> currentInputs;
    juce::Array<juce::MidiDeviceInfo> currentOutputs;
    juce::Array<MidiPortMatch::Pair> currentPairs;
    juce::StringArray previousInputIds;
    std::unique_ptr<MidiPlatform::ListConnection> deviceListConnection;
    juce::WeakReference<MidiDeviceManager>::Master masterReference;
    friend class juce::WeakReference<MidiDeviceManager>;
    // Made on the message thread, copied by the ticking thread.
    const juce::WeakReference<MidiDeviceManager> self{this};

    void refresh();
    static juce::StringArray inputIdentifiers(const juce::Array<MidiPortMatch::Pair>& pairs);
    static bool sameInputs(const juce::Array<MidiPortMatch::Pair>& a,
                           const juce::Array<MidiPortMatch::Pair>& b);
};
