#pragma once

#include <gtest/gtest.h>

#include "Firmware/UpdateController.h"
#include "Protocol/MidiMessageBuild.h"
#include "Protocol/PedalReply.h"
#include "Support/FirmwareImage.h"
#include "Support/LockedVector.h"
#include "Support/MessageLoop.h"

namespace UpdateEngineSupport
{
using Status = Stompdeck::FirmwareUpdateStatus;

// Stands in for the controller: records what the engine sends and reports.
class FakeHost : public IFirmwareHost
{
public:
    juce::String portName = "KV-20";
    juce::String chosenFile;
    // Appended by the engine's thread in a no-reply update while the test reads them.
    LockedVector<int> sentTypes; // firmware packets
    LockedVector<juce::MidiMessage> sent;
    CopyableAtomic<int> versionQueries{0};
    int replyTimeoutMs = 0;
    juce::Array<Status> statuses;

    void sendMidiMessageNow(const juce::MidiMessage& message) override
    {
        // The version query is 11 bytes; the images' packets carry more.
        if (message.getRawDataSize() == 11 && message.getRawData()[8] == 0x08)
        {
            ++versionQueries;
            return;
        }
        sentTypes.push_back(
            Stompdeck::byteOf(MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(message)));
        sent.push_back(message);
    }
    int getBootLoaderWaitMs() const override { return 200; }
    Stompdeck::DeviceConfigParams getCurrentConnectedDeviceConfigParam() const override
    {
        Stompdeck::DeviceConfigParams params;
        params.deviceName = "KV-20";
        params.modelIds = {0x00, 0x01, 0x57};
        params.replyTimeoutMs = replyTimeoutMs;
        return params;
    }
    juce::String getCurrentConnectedDeviceName() const override { return portName; }
    juce::String chooseSyxFile() override { return chosenFile; }
    void firmwareUpdateStatusChanged(const Status& status) override { statuses.add(status); }
};

// An image of packets (type, sub type).
inline juce::File writeImage(const juce::TemporaryFile& file, const std::vector<std::pair<int, int>>& packets)
{
    const auto bytes = FirmwareImage::build({0x00, 0x01, 0x57}, packets, {0x01, 0x02});
    file.getFile().replaceWithData(bytes.getData(), bytes.getSize());
    return file.getFile();
}

// A reply of the KV-20 of that packet type, as the decoder gives it to the engine.
inline Stompdeck::PedalReply answer(std::uint8_t type)
{
    const std::vector<std::uint8_t> bytes{0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, type, 0xF7};
    Stompdeck::DeviceConfigParams model;
    model.modelIds = {0x00, 0x01, 0x57};
    return *Stompdeck::decodePedalReply(bytes, model);
}
} // namespace UpdateEngineSupport

using namespace UpdateEngineSupport;

class UpdateEngine : public ::testing::Test
{
protected:
    FakeHost host;
    UpdateController engine{host};
    juce::TemporaryFile image{".syx"};

    // One reply of the pedal after another, each answering the packet last sent and on its own
    // turn of the message loop as replies arrive (the engine's status is delivered
    // asynchronously, the last one winning).
    void replies(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            engine.replyReceived(replyToLast(), now() + 0.01); // never in the instant the packet left
            pumpFor(5);
        }
    }
    Stompdeck::PedalReply replyToLast() const
    {
        const int last = host.sentTypes.empty() ? 0 : host.sentTypes.back();
        return answer(last == 0x0A || last == 0x0B ? 0x01 : 0x03);
    }
    // The pedal, back with its new firmware, answers the version query.
    void newVersionAnswers()
    {
        engine.setFirmwareVersionCode(0, 1, 3, 0, now());
        pumpFor(5);
    }
    static double now() { return juce::Time::getMillisecondCounterHiRes(); }
    bool lastStatusIs(Status status) const
    {
        return !host.statuses.isEmpty() && host.statuses.getLast() == status;
    }
};
