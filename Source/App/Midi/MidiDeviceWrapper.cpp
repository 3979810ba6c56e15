#include "Midi/MidiDeviceWrapper.h"
#include "Log/Common.h"

#include <atomic>
#include <deque>
#include <mutex>

juce::String describeForLog(const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (!message.isSysEx() || size <= maxLoggedSysExBytes)
        return message.getDescription();
    const auto* raw = message.getRawData();
    return "Sysex message of " + juce::String(size) + " bytes: " + juce::String::toHexString(raw, 16) +
           " ... " + juce::String::toHexString(raw + size - 4, 4);
}

SysExFullSender::SysExFullSender(MidiPlatform& p) : platform(p) {}

void SysExFullSender::sendSysExMessage(std::vector<std::uint8_t> bytes,
                                       const juce::MidiDeviceInfo& destination,
                                       std::function<void()> finished)
{
    if (destination.identifier.isEmpty())
    {
        if (finished)
            finished();
        return;
    }
    platform.sendWholeSysEx(std::move(bytes), destination, std::move(finished));
}

// The one ordered path of a connection's sends. Shared with the platform's thread, which passes on
// what waited once a whole SysEx is out, so it outlives the connection until nothing waits.
class MidiDeviceWrapper::SendQueue : public std::enable_shared_from_this<SendQueue>
{
public:
    SendQueue(MidiPlatform& p, std::shared_ptr<MidiPlatform::OutputPort> o, juce::String outputIdentifier)
        : platform(p), port(std::move(o)), identifier(std::move(outputIdentifier))
    {
    }

    void send(const juce::MidiMessage& message)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (wholeSysExRunning)
            {
                waiting.push_back(message);
                return;
            }
            // Under the lock, so no whole SysEx another thread starts can begin before it.
            if (!isWhole(message))
            {
                port->sendMessageNow(message);
                return;
            }
            wholeSysExRunning = true;
        }
        sendWhole(message);
    }

    bool busy()
    {
        std::lock_guard<std::mutex> guard(lock);
        return wholeSysExRunning;
    }

private:
    MidiPlatform& platform;
    std::shared_ptr<MidiPlatform::OutputPort> port;
    const juce::String identifier;
    std::mutex lock;
    bool wholeSysExRunning = false;
    std::deque<juce::MidiMessage> waiting;

    static bool isWhole(const juce::MidiMessage& message)
    {
        return message.getRawDataSize() > maxOutputPortMessageSize;
    }

    // Called while wholeSysExRunning, by the one thread whose turn it is; the turn passes to the
    // platform's thread unless the platform finished within the call.
    void sendWhole(juce::MidiMessage message)
    {
        enum
        {
            starting,
            started,
            finished
        };
        for (;;)
        {
            auto turn = std::make_shared<std::atomic<int>>(starting);
            std::vector<std::uint8_t> bytes(message.getRawData(),
                                            message.getRawData() + message.getRawDataSize());
            SysExFullSender(platform).sendSysExMessage(std::move(bytes), {port->getName(), identifier},
                                                       [self = shared_from_this(), turn]
                                                       {
                                                           if (turn->exchange(finished) == started)
                                                               self->sendWaiting();
                                                       });
            if (turn->exchange(started) != finished || !takeNextWhole(message))
                return;
        }
    }

    void sendWaiting()
    {
        juce::MidiMessage next;
        if (takeNextWhole(next))
            sendWhole(next);
    }

    // Sends what waits up to the next whole SysEx and takes that out; false, and the queue
    // idle again, when none waits.
    bool takeNextWhole(juce::MidiMessage& next)
    {
        std::lock_guard<std::mutex> guard(lock);
        while (!waiting.empty() && !isWhole(waiting.front()))
        {
            port->sendMessageNow(waiting.front());
            waiting.pop_front();
        }
        if (waiting.empty())
        {
            wholeSysExRunning = false;
            return false;
        }
        next = std::move(waiting.front());
        waiting.pop_front();
        return true;
    }
};

MidiDeviceWrapper::MidiDeviceWrapper(const juce::String& inputIdentifier,
                                     const juce::String& outputIdentifier,
                                     std::shared_ptr<IMidiInputCallback> callback, MidiPlatform& p,
                                     LogFunction logFunction)
    : inputCallback(std::move(callback)), platform(p), log(std::move(logFunction))
{
    inputPort = platform.openInput(inputIdentifier, inputCallback.get());
    outputPort = platform.openOutput(outputIdentifier);
    deviceOpened = startMidiDevice();
    if (outputPort != nullptr)
        sendQueue = std::make_shared<SendQueue>(platform, outputPort, outputIdentifier);
}

MidiDeviceWrapper::~MidiDeviceWrapper()
{
    if (inputPort != nullptr)
        inputPort->stop();
    if (outputPort != nullptr)
        outputPort->stopBackgroundThread();
    // The input port goes first, so it never calls a receiver that is gone. A whole SysEx still
    // going out keeps the output port until what waits behind it went out too.
    inputPort.reset();
    sendQueue.reset();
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

bool MidiDeviceWrapper::isSendingWholeSysEx() const
{
    return sendQueue != nullptr && sendQueue->busy();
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
        log(STOMPDECK_LOG_PREFIX + "send: " + describeForLog(message));
    if (log && message.getRawDataSize() > maxOutputPortMessageSize)
        log(STOMPDECK_LOG_PREFIX + "send sysex by " + platform.wholeSysExPath() + ".");
    sendQueue->send(message);
}
