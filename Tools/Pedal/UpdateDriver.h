#pragma once

#include "Firmware/UpdateController.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"
#include "Protocol/PedalReply.h"

#include <deque>
#include <limits>

// Ports that keep what the pedal sends until whoever drives it hands it on or drops it.
class QueuedPedalPorts : public PedalPorts
{
public:
    void plug(const juce::String& n, Receiver r) override
    {
        name = n;
        receiver = std::move(r);
        ++plugs;
    }
    void unplug() override
    {
        name = {};
        receiver = nullptr;
        out.clear(); // what was on the cable is lost with it
    }
    void send(const juce::MidiMessage& message) override
    {
        if (receiver)
            out.push_back(message);
    }

    juce::String name;
    Receiver receiver;
    std::deque<juce::MidiMessage> out;
    int plugs = 0;
};

// The update engine and a strict simulated pedal on one thread, with a clock of their own, driven
// step by step: replies handed on, lost or repeated, time passing, unplugs, replugs, cancels and resets.
// It checks that nothing is reported as Succeeded unless the pedal booted the new image, and that
// nothing is sent once the update has Failed.
class UpdateDriver : private IFirmwareHost
{
public:
    enum Step
    {
        deliver,  // the pedal's next message reaches the engine
        lose,     // the pedal's next message is lost
        passTime, // the pedal's restarts happen; the host follows it to its new ports
        unplugIt,
        replug,
        cancel,
        reset,
        overdue, // every deadline of the engine passes
        repeat,  // the pedal's next message comes again after what is on its way, as a link that
                 // answers twice sends it
        stepCount
    };

    explicit UpdateDriver(const juce::MemoryBlock& image) : pedal(ports, optionsFor(image)), engine(*this)
    {
        engine.replyTimeoutMs = std::numeric_limits<int>::max() / 4;
        pedal.plugIn();
        followPedal();
        juce::Array<Stompdeck::FirmwareItem> items;
        Stompdeck::FirmwareItem item;
        item.downloaded = 1;
        item.data = std::make_unique<juce::MemoryBlock>(image);
        items.add(std::move(item));
        if (engine.setFirmwareFilesData(items))
            engine.updateFirmware();
    }

    void step(int which)
    {
        switch (static_cast<Step>(which % stepCount))
        {
        case deliver:
            if (!ports.out.empty())
            {
                const auto message = ports.out.front();
                ports.out.pop_front();
                if (connectedPlug == ports.plugs)
                    handOn(message);
            }
            break;
        case lose:
            if (!ports.out.empty())
                ports.out.pop_front();
            break;
        case passTime:
            pedal.runScheduledNow();
            if (ports.name.isNotEmpty() && connectedPlug != ports.plugs)
                followPedal(true);
            break;
        case unplugIt:
            pedal.unplug();
            break;
        case replug:
            if (ports.name.isEmpty())
            {
                pedal.plugIn();
                followPedal(true);
            }
            break;
        case cancel:
            engine.fail(UpdateOutcome::Reason::cancelled);
            break;
        case reset:
            engine.resetUpdateOriginalState();
            break;
        case overdue:
            engine.checkDeadlines(juce::Time::getMillisecondCounterHiRes() + 1.0e12);
            break;
        case repeat:
            if (!ports.out.empty())
                ports.out.push_back(ports.out.front());
            break;
        default:
            break;
        }
        if (engine.getStatus() == Stompdeck::FirmwareUpdateStatus::Failed)
            failed = true;
    }

    // The two rules; false when one was broken.
    bool succeededOnlyWhenBooted() const
    {
        return engine.getStatus() != Stompdeck::FirmwareUpdateStatus::Succeeded || pedal.getBootCount() >= 1;
    }
    bool nothingSentAfterFailed() const { return !sentAfterFailed; }
    bool succeeded() const { return engine.getStatus() == Stompdeck::FirmwareUpdateStatus::Succeeded; }

private:
    QueuedPedalPorts ports;
    SimulatedPedal pedal;
    UpdateController engine;
    juce::String connected;
    int connectedPlug = -1;
    bool failed = false;
    bool sentAfterFailed = false;

    static SimulatedPedal::Options optionsFor(const juce::MemoryBlock& image)
    {
        SimulatedPedal::Options options;
        options.image = image;
        // Restarts wait for the driver's passTime, never for the clock.
        options.restartDelayMs = std::numeric_limits<int>::max() / 4;
        options.goneAfterMs = std::numeric_limits<int>::max() / 4;
        return options;
    }

    void followPedal(bool tellEngine = false)
    {
        connected = ports.name;
        connectedPlug = ports.plugs;
        if (tellEngine)
            engine.pedalCameBack(isBootLoaderName(connected));
    }

    // What the controller does with a message of the pedal.
    void handOn(const juce::MidiMessage& message)
    {
        const auto reply =
            Stompdeck::decodePedalReply({message.getRawData(), static_cast<size_t>(message.getRawDataSize())},
                                        getCurrentConnectedDeviceConfigParam());
        if (!reply)
            return;
        using Kind = Stompdeck::PedalReply::Kind;
        // Later than anything sent so far: it came back over the cable.
        const auto now = juce::Time::getMillisecondCounterHiRes() + 0.01;
        if ((reply->kind == Kind::bootLoader && isBootLoaderName(connected)) ||
            reply->kind == Kind::acknowledgement)
            engine.replyReceived(*reply, now);
        else if (reply->kind == Kind::version)
            engine.setFirmwareVersionCode(reply->version[0], reply->version[1], reply->version[2],
                                          reply->version[3], now);
    }

    void sendMidiMessageNow(const juce::MidiMessage& message) override
    {
        if (failed && !engine.isUpdating())
            sentAfterFailed = true;
        if (connectedPlug == ports.plugs && ports.receiver)
            ports.receiver(message);
    }
    Stompdeck::DeviceConfigParams getCurrentConnectedDeviceConfigParam() const override
    {
        Stompdeck::DeviceConfigParams params;
        params.deviceName = "KV-20";
        params.dfuName = "KV-20 Bootloader";
        params.modelIds = {0x00, 0x01, 0x57};
        return params;
    }
    juce::String getCurrentConnectedDeviceName() const override { return connected; }
    juce::String chooseSyxFile() override { return {}; }
    void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus&) override {}
    int getBootLoaderWaitMs() const override { return std::numeric_limits<int>::max() / 4; }
};
