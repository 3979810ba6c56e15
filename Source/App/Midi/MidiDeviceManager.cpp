/*
 * Keeps the list of paired MIDI ports current, with the reading and pairing done on the message
 * thread. The thread only posts a refresh per tick, and the platform's callback only raises a
 * flag, which the next refresh picks up. A refresh reads both port lists, pairs them by device,
 * rebuilds the current lists from the pairs and then tells the change listeners. Lookups search
 * the pairs left by the last refresh.
 */
#include "Midi/MidiDeviceManager.h"
#include "Log/Common.h"

std::atomic<bool> MidiDeviceManager::runOnceSoftStart{false};

MidiDeviceManager::MidiDeviceManager(MidiPlatform& p, LogFunction logFunction)
    : juce::Thread("MidiDeviceManager"), platform(p), log(std::move(logFunction))
{
    deviceListConnection = platform.addDeviceListListener([this] { deviceListChanged = true; });
}

MidiDeviceManager::~MidiDeviceManager()
{
    // The thread stops first so that it posts nothing more. Refreshes already posted find a null
    // weak reference once the master is cleared.
    stopThread(2000);
    deviceListConnection.reset();
    masterReference.clear();
}

bool MidiDeviceManager::findDeviceByNameInList(const juce::String& name,
                                               const juce::Array<juce::MidiDeviceInfo>& list,
                                               juce::MidiDeviceInfo& found)
{
    for (const auto& info : list)
    {
        if (info.name == name)
        {
            found = info;
            return true;
        }
    }
    return false;
}

const MidiPortMatch::Pair* MidiDeviceManager::findPair(const juce::String& inputIdentifier,
                                                       const juce::String& outputIdentifier) const
{
    // An empty output identifier matches any output, so the first pair with that input wins. The
    // pointer goes into currentPairs and is valid only until the next refresh replaces it.
    for (const auto& pair : currentPairs)
        if (pair.input.info.identifier == inputIdentifier &&
            (outputIdentifier.isEmpty() || pair.output.info.identifier == outputIdentifier))
            return &pair;
    return nullptr;
}

bool MidiDeviceManager::portBelongsTo(const juce::String& inputIdentifier,
                                      const juce::String& modelName) const
{
    const auto* pair = findPair(inputIdentifier);
    return pair != nullptr && MidiPortMatch::belongsTo(pair->input, modelName);
}

juce::StringArray MidiDeviceManager::inputIdentifiers(const juce::Array<MidiPortMatch::Pair>& pairs)
{
    juce::StringArray ids;
    for (const auto& pair : pairs)
        ids.add(pair.input.info.identifier);
    return ids;
}

// A port renamed under its number is a change too: it is another device's port.
bool MidiDeviceManager::sameInputs(const juce::Array<MidiPortMatch::Pair>& a,
                                   const juce::Array<MidiPortMatch::Pair>& b)
{
    // Position counts, so the same inputs in another order are a change. Outputs are not compared.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].input.info != b[i].input.info)
            return false;
    return true;
}

void MidiDeviceManager::run()
{
    // The posted job holds this copy rather than the manager, since it may run after the manager
    // is gone.
    const auto weakSelf = self;
    while (!threadShouldExit())
    {
        juce::MessageManager::callAsync(
            [weakSelf]
            {
                if (auto* manager = weakSelf.get())
                    manager->refresh();
            });
        // Stopping the thread wakes this wait early.
        wait(tickMs);
    }
}

void MidiDeviceManager::refresh()
{
    if (!deviceListChanged && runOnceSoftStart.load())
        return;
    // Shared by the process: a manager made after this is set reads nothing until its platform
    // reports a change.
    runOnceSoftStart = true;

    const auto inputs = platform.getAvailableInputs();
    const auto outputs = platform.getAvailableOutputs();
    currentInputs.clearQuick();
    currentOutputs.clearQuick();

    const auto write = [this](const juce::String& line)
    {
        if (log)
            log(line);
    };
    for (const auto& info : inputs)
        write(STOMPDECK_LOG_PREFIX_IN("operator()") + "inputDevices: " + info.identifier + ", " + info.name);
    for (const auto& info : outputs)
        write(STOMPDECK_LOG_PREFIX_IN("operator()") + "outputDevices: " + info.identifier + ", " + info.name);

    auto pairs = MidiPortMatch::pairByDevice(MidiPortMatch::describe(inputs, platform),
                                             MidiPortMatch::describe(outputs, platform));
    // Only a changed listing moves the previous one on: a refresh asked for again (a pedal being
    // followed) may run before the listeners heard of the change, and must not hide what it was.
    if (!sameInputs(pairs, currentPairs))
        previousInputIds = inputIdentifiers(currentPairs);
    currentPairs = std::move(pairs);
    // Only paired ports enter the two lists, which keeps their indexes matched: with two pairs,
    // entry 1 of each comes from the second.
    for (const auto& pair : currentPairs)
    {
        currentInputs.add(pair.input.info);
        currentOutputs.add(pair.output.info);
    }

    write(STOMPDECK_LOG_PREFIX_IN("operator()") + "input size: " + juce::String(currentInputs.size()) +
          "output size: " + juce::String(currentOutputs.size()));
    devicesAvailable.exchange(!currentInputs.isEmpty() && !currentOutputs.isEmpty());
    deviceListChanged = !deviceListChanged;
    // Delivered later on the message thread, so listeners see the finished lists.
    sendChangeMessage();
}
