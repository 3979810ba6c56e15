#include "Demo/SimulatedPedal.h"

#include "Catalogue/Device.h"
#include "Protocol/MidiMessageBuild.h"

#include <algorithm>

VirtualPedalPorts::VirtualPedalPorts(VirtualMidiPlatform& p, Naming n)
    : platform(p), naming(n), identity(n == Naming::Kernel ? p.newUsbIdentity() : PedalIdentity())
{
}

void VirtualPedalPorts::setIdentity(const PedalIdentity& newIdentity)
{
    std::lock_guard<std::mutex> guard(lock);
    identity = newIdentity;
}

PedalIdentity VirtualPedalPorts::getIdentity() const
{
    std::lock_guard<std::mutex> guard(lock);
    return identity;
}

juce::String VirtualPedalPorts::portName(const juce::String& name, Naming naming)
{
    return naming == Naming::Kernel ? name + " MIDI 1" : name;
}

VirtualPedalPorts::~VirtualPedalPorts()
{
    unplug();
}

void VirtualPedalPorts::plug(const juce::String& name, Receiver receiver)
{
    std::lock_guard<std::mutex> guard(lock);
    // A new device each time, as a pedal that restarts enumerates anew.
    const auto device = naming == Naming::Kernel ? platform.addDevice(name, identity) : juce::String();
    destinationId = platform.plugDestination(portName(name, naming), std::move(receiver), device);
    sourceId = platform.plugSource(portName(name, naming), device);
}

void VirtualPedalPorts::unplug()
{
    juce::String source, destination;
    {
        std::lock_guard<std::mutex> guard(lock);
        std::swap(source, sourceId);
        std::swap(destination, destinationId);
    }
    if (source.isNotEmpty())
        platform.unplug(source);
    if (destination.isNotEmpty())
        platform.unplug(destination);
}

void VirtualPedalPorts::send(const juce::MidiMessage& message)
{
    juce::String source;
    {
        std::lock_guard<std::mutex> guard(lock);
        source = sourceId;
    }
    if (source.isNotEmpty())
        platform.sendFromSource(source, message);
}

SimulatedPedal::Options SimulatedPedal::optionsFor(const Device& description)
{
    const auto params = Stompdeck::makeDeviceConfigParams(description);
    Options options;
    options.deviceName = description.devicename;
    options.dfuName = description.dfuname;
    options.protocol = description.protocol;
    for (int i = 0; i < 3; ++i)
        options.address[static_cast<size_t>(i)] = static_cast<std::uint8_t>(params.modelId(i));
    options.replyMode = !description.updatesWithoutReplies();
    return options;
}

SimulatedPedal::SimulatedPedal(PedalPorts& p, Options o)
    : juce::Thread("SimulatedPedal"), ports(p), options(std::move(o)), version(options.version),
      flashHalfWritten(options.halfWritten)
{
    expectImage(options.image);
    for (const auto& pattern : options.storedPatterns)
        patterns[static_cast<int>(pattern.number)] = pattern;
    startThread();
}

void SimulatedPedal::expectImage(const juce::MemoryBlock& image)
{
    std::vector<std::vector<std::uint8_t>> packets;
    for (const auto& m :
         MidiMessageBuild::getInstance()->parseSysExMessages(image.getData(), image.getSize()))
    {
        const auto type = MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(m);
        if (type == 0x0A || type == 0x0B)
            packets.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    options.image = image;
    expected = std::move(packets);
}

SimulatedPedal::~SimulatedPedal()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread(2000);
    ports.unplug();
}

void SimulatedPedal::plugIn()
{
    bool halfWrittenNow = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        halfWrittenNow = flashHalfWritten;
    }
    restartInto(options.replyMode && !halfWrittenNow && !options.startInBootLoader ? Mode::Normal
                                                                                   : Mode::BootLoader);
}

void SimulatedPedal::unplug()
{
    // Not under the pedal's lock: unplugging waits for a running receive(), which takes that lock.
    std::lock_guard<std::mutex> transition(portsLock);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        mode = Mode::Off;
    }
    ports.unplug();
}

SimulatedPedal::Mode SimulatedPedal::getMode() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return mode;
}

juce::Array<juce::MidiMessage> SimulatedPedal::getBootLoaderPackets() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return bootLoaderPackets;
}

int SimulatedPedal::getFirmwarePacketCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return firmwarePackets;
}

int SimulatedPedal::getBootCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return boots;
}

int SimulatedPedal::getHalfWrittenCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return halfWritten;
}

std::array<std::uint8_t, 4> SimulatedPedal::getVersion() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return version;
}

bool SimulatedPedal::hasPattern(int number) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return patterns.count(number) != 0;
}

juce::Array<juce::MidiMessage> SimulatedPedal::getReceived() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return received;
}

void SimulatedPedal::restartInto(Mode next)
{
    std::lock_guard<std::mutex> transition(portsLock);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // A restart ends a hang.
        if (options.silentFromBootLoaderPacket >= 0 &&
            bootLoaderPacketsSeen > options.silentFromBootLoaderPacket)
            options.silentFromBootLoaderPacket = -1;
        mode = next;
        ++plugs;
        if (next == Mode::BootLoader)
            bootLoaderPackets.clearQuick();
    }
    const auto name = next == Mode::BootLoader ? options.dfuName : options.deviceName;
    // Two restarts asked for at once (two hosts) come up once each: the ports of the first go
    // before the second's appear, never a second pair over the first.
    ports.unplug();
    ports.plug(name, [this](const juce::MidiMessage& message) { receive(message); });
}

void SimulatedPedal::restartLater(Mode next)
{
    // The reply goes out first, then the ports go away and come back under the new name.
    const int goneAfter = options.replyLatencyMs + options.goneAfterMs;
    schedule(goneAfter, [this] { unplug(); });
    if (next == Mode::BootLoader && options.bootLoaderNeverAppears)
        return;
    const int delay = next == Mode::BootLoader && options.bootLoaderDelayMs >= 0 ? options.bootLoaderDelayMs
                                                                                 : options.restartDelayMs;
    schedule(goneAfter + delay, [this, next] { restartInto(next); });
}

void SimulatedPedal::endOfBootLoaderRun()
{
    bool whole = expected.empty();
    bool prefix = true;
    if (!whole)
    {
        const auto count = static_cast<size_t>(bootLoaderPackets.size());
        prefix = count <= expected.size();
        for (size_t i = 0; prefix && i < count; ++i)
        {
            const auto& m = bootLoaderPackets.getReference(static_cast<int>(i));
            prefix =
                expected[i] == std::vector<std::uint8_t>(m.getRawData(), m.getRawData() + m.getRawDataSize());
        }
        whole = prefix && count == expected.size();
    }
    if (whole)
    {
        if (options.neverLeaveBootLoader)
            return;
        ++boots;
        flashHalfWritten = false;
        version = options.versionAfterUpdate;
        restartLater(Mode::Normal);
        return;
    }
    if (prefix)
        return; // a 0x0B inside the image: more is to come
    // A gap, a repeat or a stranger's packet: the checksum fails and the boot loader starts again,
    // as a half-written pedal's would; nothing of it answers a version query.
    ++halfWritten;
    restartLater(Mode::BootLoader);
}

void SimulatedPedal::schedule(int delayMs, std::function<void()> action)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        scheduled.push_back(
            {juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, delayMs)),
             std::move(action)});
    }
    wake.signal();
}

void SimulatedPedal::runScheduledNow()
{
    for (;;)
    {
        std::function<void()> action;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (scheduled.empty())
                return;
            auto first = std::min_element(scheduled.begin(), scheduled.end(),
                                          [](const Scheduled& a, const Scheduled& b)
                                          { return static_cast<juce::int32>(a.due - b.due) < 0; });
            action = std::move(first->action);
            scheduled.erase(first);
        }
        action();
    }
}

void SimulatedPedal::run()
{
    while (!threadShouldExit())
    {
        std::vector<std::function<void()>> due;
        int waitMs = 50;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            const auto now = juce::Time::getMillisecondCounter();
            for (auto it = scheduled.begin(); it != scheduled.end();)
            {
                if (static_cast<juce::int32>(it->due - now) <= 0)
                {
                    due.push_back(std::move(it->action));
                    it = scheduled.erase(it);
                }
                else
                {
                    waitMs = juce::jmin(waitMs, static_cast<int>(it->due - now));
                    ++it;
                }
            }
        }
        for (auto& action : due)
            action();
        if (due.empty())
            wake.wait(waitMs);
    }
}

void SimulatedPedal::reply(std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> bytes{
        0xF0, 0x00, 0x66, 0x0D, options.address[0], options.address[1], options.address[2]};
    if (options.wrongAddress)
        bytes[6] = static_cast<std::uint8_t>(bytes[6] ^ 0x10);
    if (options.protocol != 1)
        bytes.push_back(0x00);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Every reply is at least 10 bytes: a short-form one-byte reply carries a pad byte.
    if (bytes.size() < 9)
        bytes.push_back(0x00);
    bytes.push_back(0xF7);
    const auto message = MidiMessageBuild::getInstance()->buildSysexMessage_Raw(bytes);

    auto deliver = [this, message]
    {
        for (int i = 0; i < options.floodMessagesPerReply; ++i)
            ports.send(juce::MidiMessage(i % 2 == 0 ? 0xF8 : 0xFE));
        for (int i = 0; i < options.controlChangeChatter; ++i)
            ports.send(juce::MidiMessage::controllerEvent(1, 1 + i % 100, i % 128));
        ports.send(message);
    };
    if (options.replyLatencyMs > 0)
        schedule(options.replyLatencyMs, deliver);
    else
        deliver();
    if (options.repeatRepliesAfterMs < 0)
        return;
    const auto repeatAfter = options.replyLatencyMs + options.repeatRepliesAfterMs;
    auto repeat = [this, deliver, run = plugs]
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (run == plugs && mode != Mode::Off)
            deliver();
    };
    if (repeatAfter > 0)
        schedule(repeatAfter, repeat);
    else
        repeat();
}

void SimulatedPedal::receive(const juce::MidiMessage& message)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    received.add(message);
    if (mode == Mode::Off || !message.isSysEx())
        return;

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (size < 10 || raw[1] != 0x00 || raw[2] != 0x66 || raw[3] != 0x0D || raw[4] != options.address[0] ||
        raw[5] != options.address[1] || raw[6] != options.address[2])
        return;

    const std::uint8_t type = raw[8];
    const std::uint8_t sub = raw[9];
    const std::vector<std::uint8_t> payload(raw + 10, raw + size - 1);
    auto* build = MidiMessageBuild::getInstance();

    if (mode == Mode::BootLoader)
    {
        if (type != 0x0A && type != 0x0B)
            return;
        auto stamped = message;
        stamped.setTimeStamp(juce::Time::getMillisecondCounterHiRes()); // for the time per packet
        // The image's first packet begins a new write, as a boot loader's first block does,
        // unless it is the packet the write in progress expects next.
        const std::vector<std::uint8_t> bytes(raw, raw + size);
        const auto next = static_cast<size_t>(bootLoaderPackets.size());
        if (!expected.empty() && bytes == expected.front() &&
            (next >= expected.size() || expected[next] != bytes))
            bootLoaderPackets.clearQuick();
        bootLoaderPackets.add(stamped);
        flashHalfWritten = true;
        const int seen = bootLoaderPacketsSeen;
        if (bootLoaderPacketsSeen++ == options.unplugAtBootLoaderPacket)
        {
            options.unplugAtBootLoaderPacket = -1; // once
            schedule(0, [this] { unplug(); });
            schedule(options.restartDelayMs, [this] { restartInto(Mode::BootLoader); });
            return;
        }
        const int index = firmwarePackets++;
        if (seen == options.failAtBootLoaderPacket)
        {
            // Refused: not written, and said so.
            bootLoaderPackets.removeLast();
            if (options.replyMode)
                reply({0x01, 0x01});
            return;
        }
        const bool silent =
            options.silentFromBootLoaderPacket >= 0 && seen >= options.silentFromBootLoaderPacket;
        if (options.replyMode && index != options.dropReplyToPacket && !silent)
            reply({0x01});
        if (silent)
            return;       // hung: it takes nothing more either
        if (type == 0x0B) // the last packet of an image, or of a part of it
            endOfBootLoaderRun();
        return;
    }

    if (type == 0x08 && size == 11 && raw[9] == 0x00)
    {
        reply({0x09, version[0], version[1], version[2], version[3]});
        return;
    }
    if (type == 0x5E && sub == 0x00)
    {
        const auto record = build->transformSysExFormatToFilterAnimationData(payload);
        const bool valid = !options.refusePatternWrites && build->transform7bitTo8BitData(payload).size() ==
                                                               MidiMessageBuild::patternFlatSize;
        if (valid)
            patterns[static_cast<int>(static_cast<std::int32_t>(record.number))] = record;
        reply({0x5E, 0x00, static_cast<std::uint8_t>(valid ? 0 : 1)});
        return;
    }
    if (type == 0x5E && sub == 0x01)
    {
        const auto number =
            build->transform7bitTo8BitData(std::vector<std::uint8_t>(payload.begin(), payload.end()));
        const auto found = number.empty() ? patterns.end() : patterns.find(number[0]);
        if (found == patterns.end())
        {
            if (options.protocol == 1)
                reply({0x5E, 0x01, 0x01}); // short form: 11 bytes, one status byte
            else
                reply({0x5E, 0x01}); // 11 bytes: no pattern
            return;
        }
        auto body = build->transformFilterAnimationDataToSysExFormat(found->second);
        body.insert(body.begin(), {0x5E, 0x01});
        reply(body);
        return;
    }
    if (type == 0x03 || type == 0x04 || type == 0x06 || type == 0x08)
    {
        const int index = firmwarePackets++;
        if (options.replyMode && index != options.dropReplyToPacket)
            reply({static_cast<std::uint8_t>(type == 0x03 ? 0x03 : (type == 0x04 ? 0x05 : 0x07))});
        if (type == 0x03 && sub == 0x30)
        {
            restartLater(Mode::BootLoader);
        }
    }
}
