#include "Midi/MidiDeviceWrapper.h"
#include "Shell/Common.h"

SysExFullSender::SysExFullSender(MidiPlatform& p) : platform(p) {}

void SysExFullSender::sendSysExMessage(std::vector<std::uint8_t> bytes, const juce::String& destinationName)
{
    if (destinationName.isEmpty())
        return;
    platform.sendWholeSysEx(std::move(bytes), destinationName);
}

MidiDeviceWrapper::MidiDeviceWrapper(const juce::String& inputIdentifier,
                                     const juce::String& outputIdentifier,
                                     std::shared_ptr<IMidiInputCallback> callback, MidiPlatform& p,
                                     LogFunction logFunction)
    : inputCallback(std::move(callback)), platform(p), log(std::move(logFunction))
{
    inputPort = platform.openInput(inputIdentifier, inputCallback.get());
    outputPort = platform.openOutput(outputIdentifier);
    deviceOpened = startMidiDevice();
}

MidiDeviceWrapper::~MidiDeviceWrapper()
{
    if (inputPort != nullptr)
        inputPort->stop();
    if (outputPort != nullptr)
        outputPort->stopBackgroundThread();
    // The input port goes first, so it never calls a receiver that is gone.
    inputPort.reset();
    outputPort.reset();
    inputCallback.reset();
}

bool MidiDeviceWrapper::startMidiDevice()
{
    if (inputPort == nullptr || outputPort == nullptr)
        return false;
    inputPort->start();
    return true;
}

void MidiDeviceWrapper::sendMidiMessage(const juce::MidiMessage& message)
{
    // The lines are only put together when there is a log to write them to.
    if (!deviceOpened)
    {
        if (log)
            log(STOMPDECK_LOG_PREFIX + "deviceOpened failed.");
        return;
    }
    if (log)
        log(STOMPDECK_LOG_PREFIX + "send: " + message.getDescription());

    if (message.getRawDataSize() <= maxOutputPortMessageSize)
    {
        outputPort->sendMessageNow(message);
        return;
    }
    if (log)
        log(STOMPDECK_LOG_PREFIX + "send sysex by CoreMIDI.");
    std::vector<std::uint8_t> bytes(message.getRawData(), message.getRawData() + message.getRawDataSize());
    SysExFullSender sender(platform);
    sender.sendSysExMessage(std::move(bytes), outputPort->getName());
}
