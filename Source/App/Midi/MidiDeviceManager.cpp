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

void MidiDeviceManager::run()
{
    const auto weakSelf = self;
    while (!threadShouldExit())
    {
        juce::MessageManager::callAsync(
            [weakSelf]
            {
                if (auto* manager = weakSelf.get())
                    manager->refresh();
            });
        wait(tickMs);
    }
}

void MidiDeviceManager::refresh()
{
    if (!deviceListChanged && runOnceSoftStart.load())
        return;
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

    if (inputs.size() == outputs.size())
    {
        currentInputs = inputs;
        currentOutputs = outputs;
    }
    else if (inputs.size() < outputs.size())
    {
        for (const auto& output : outputs)
        {
            juce::MidiDeviceInfo input;
            if (findDeviceByNameInList(output.name, inputs, input))
            {
                currentInputs.add(input);
                currentOutputs.add(output);
            }
        }
    }
    else
    {
        for (const auto& input : inputs)
        {
            juce::MidiDeviceInfo output;
            if (findDeviceByNameInList(input.name, outputs, output))
            {
                currentInputs.add(input);
                currentOutputs.add(output);
            }
        }
    }

    write(STOMPDECK_LOG_PREFIX_IN("operator()") + "input size: " + juce::String(currentInputs.size()) +
          "output size: " + juce::String(currentOutputs.size()));
    devicesAvailable.exchange(!currentInputs.isEmpty() && !currentOutputs.isEmpty());
    deviceListChanged = !deviceListChanged;
    sendChangeMessage();
}
