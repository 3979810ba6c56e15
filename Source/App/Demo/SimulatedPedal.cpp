/*
 * Plays a pedal over one port pair: receive() takes what the host sends, reply() answers, and a
 * restart unplugs the ports and plugs them back under the normal or the boot-loader name. Delayed
 * work goes through schedule() into a list that run() works off on the pedal's own thread, or
 * runScheduledNow() on the caller's. portsLock keeps plugging and unplugging apart and is taken
 * before lock, which guards the state and is recursive because receive() calls reply() and
 * schedule() while holding it. Construction leaves the pedal off, without ports, until plugIn().
 */
#include "Demo/SimulatedPedal.h"

#include "Catalogue/Device.h"
#include "Protocol/MidiMessageBuild.h"

#include <algorithm>

// A kernel-named pedal draws its identity once, here, so each later plug() shows it in the same
// socket until setIdentity() changes it. With bare naming plug() does not use the identity.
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

// Call unplug() before plugging again: the two ids are overwritten here, and unplug() can reach
// only the ports whose ids are held.
void VirtualPedalPorts::plug(const juce::String& name, Receiver receiver)
{
    std::lock_guard<std::mutex> guard(lock);
    // A new device each time, as a pedal that restarts enumerates anew.
    const auto device = naming == Naming::Kernel ? platform.addDevice(name, identity) : juce::String();
    destinationId = platform.plugDestination(portName(name, naming), std::move(receiver), device);
    sourceId = platform.plugSource(portName(name, naming), device);
}

// The ids are swapped out under the lock, so a second call finds them empty and does nothing. The
// platform is called without the lock: unplugging waits for a running receiver, and that receiver
// may be in send(), which needs the same lock.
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

// Without a plugged port the message is dropped. The id is copied first so that the lock is not
// held while the platform delivers.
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

// Options not set here, such as the versions, delays and fault switches, keep their defaults.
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

// version and flashHalfWritten read the options member, not o, which has been moved from by then;
// this relies on options being declared before them. The thread starts last, once the expected
// packets and the patterns are in place.
SimulatedPedal::SimulatedPedal(PedalPorts& p, Options o)
    : juce::Thread("SimulatedPedal"), ports(p), options(std::move(o)), version(options.version),
      flashHalfWritten(options.halfWritten)
{
    expectImage(options.image);
    for (const auto& pattern : options.storedPatterns)
        patterns[static_cast<int>(pattern.number)] = pattern;
    startThread();
}

// Parsing is done before the lock is taken. Only the boot-loader packets are kept, as plain bytes,
// so comparing them ignores time stamps. An image without such packets leaves expected empty,
// which endOfBootLoaderRun() treats like having no image.
void SimulatedPedal::expectImage(const juce::MemoryBlock& image)
{
    std::vector<std::vector<std::uint8_t>> packets;
    for (const auto& m :
         MidiMessageBuild::getInstance()->parseSysExMessages(image.getData(), image.getSize()))
    {
        if (Stompdeck::isBootLoaderPacket(MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(m)))
            packets.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    options.image = image;
    expected = std::move(packets);
}

// The thread is stopped before the ports go, since a scheduled restartInto() could otherwise plug
// them in again. wake is signalled so that run() sees the exit request at once instead of
// finishing its wait.
SimulatedPedal::~SimulatedPedal()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread(2000);
    ports.unplug();
}

// Only a pedal in reply mode, with no half-written flash and no startInBootLoader, comes up in
// normal mode. The flag is copied and lock released before restartInto(), which takes portsLock
// first; holding lock here would reverse that order.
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
        // Off comes before the ports go, so a message that still arrives is recorded in received
        // but not answered.
        mode = Mode::Off;
    }
    ports.unplug();
}

SimulatedPedal::Mode SimulatedPedal::getMode() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return mode;
}

// Returns a copy taken under the lock, so the caller can go through it while further packets
// arrive.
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
        // bootLoaderPacketsSeen runs on across restarts, so it tells whether the hang has begun.
        // With silentFromBootLoaderPacket 3, packets 0 to 3 bring the count to 4, and 4 > 3 clears
        // the switch; a restart before packet 3 leaves it armed.
        std::lock_guard<std::recursive_mutex> guard(lock);
        // A restart ends a hang.
        if (options.silentFromBootLoaderPacket >= 0 &&
            bootLoaderPacketsSeen > options.silentFromBootLoaderPacket)
            options.silentFromBootLoaderPacket = -1;
        mode = next;
        ++plugs;
        // Cleared on entering the boot loader only, so the packets of a finished update can still
        // be read once the pedal is back in normal mode.
        if (next == Mode::BootLoader)
            bootLoaderPackets.clearQuick();
    }
    const auto name = next == Mode::BootLoader ? options.dfuName : options.deviceName;
    // Two restarts asked for at once (two hosts) come up once each: the ports of the first go
    // before the second's appear, never a second pair over the first.
    ports.unplug();
    // The mode is already set when the ports appear, so a message sent the moment they show is
    // handled in the right mode. The receiver holds this, which is why the destructor unplugs.
    ports.plug(name, [this](const juce::MidiMessage& message) { receive(message); });
}

// Both steps are scheduled because receive(), which leads here, must not unplug the ports itself.
// With the defaults the ports go after 50 ms and return after 1050 ms; a bootLoaderDelayMs of 200
// brings the boot loader up after 250 ms. With bootLoaderNeverAppears the pedal just stays off.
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

// Compares the packets of this run with the image, with lock held by receive(). For an image of
// five packets, the first three in order mean waiting, all five mean booting, and a differing or
// sixth packet means coming back half-written. Without an expected image the run counts as whole.
void SimulatedPedal::endOfBootLoaderRun()
{
    bool whole = expected.empty();
    bool prefix = true;
    if (!whole)
    {
        const auto count = static_cast<size_t>(bootLoaderPackets.size());
        // More packets than the image holds cannot be a prefix; this also keeps expected[i] in
        // range below.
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
        // Leaves before anything is counted or cleared, so the flash still counts as half-written
        // and a later plugIn() enters the boot loader again.
        if (options.neverLeaveBootLoader)
            return;
        ++boots;
        flashHalfWritten = false;
        version = options.versionAfterUpdate;
        restartLater(Mode::Normal);
        return;
    }
    if (prefix)
        return; // a bootLoaderEnd inside the image: more is to come
    // A gap, a repeat or a stranger's packet: the checksum fails and the boot loader starts again,
    // as a half-written pedal's would; nothing of it answers a version query.
    ++halfWritten;
    restartLater(Mode::BootLoader);
}

// May be called with or without lock held. The signal makes run() work out its wait again, so an
// action due soon is not held up by a longer wait already begun.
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

// Takes the earliest action each time until the list is empty, so whatever an action schedules
// runs too. Among equal times the one scheduled first goes first. Each action leaves the list
// under the lock, so run() cannot run it as well.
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
        // Run without the lock, because an action may be unplug(), which waits for a receive()
        // that needs it.
        action();
    }
}

// Collects the due actions under the lock and runs them after releasing it. Those found in one
// pass run in the order they were scheduled, which keeps a reply before its restart and the
// unplugging before the new ports.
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
                // The signed difference stays right when the 32-bit millisecond counter wraps: due
                // 5 with now 0xFFFFFFFB gives 10, still ahead.
                if (static_cast<juce::int32>(it->due - now) <= 0)
                {
                    due.push_back(std::move(it->action));
                    it = scheduled.erase(it);
                }
                else
                {
                    // An action due in 20 ms shortens the wait from 50 to 20.
                    waitMs = juce::jmin(waitMs, static_cast<int>(it->due - now));
                    ++it;
                }
            }
        }
        for (auto& action : due)
            action();
        // After running something the list is looked at again without waiting, as time has passed
        // and new actions may be in it.
        if (due.empty())
            wake.wait(waitMs);
    }
}

// Protocol 1 puts the type right after the address; the others put a zero byte before it. A reply
// without rest is thus 8 bytes in protocol 1, padded to 9, and 9 bytes otherwise; the closing 0xF7
// makes both 10.
void SimulatedPedal::reply(Stompdeck::PacketType type, std::vector<std::uint8_t> rest)
{
    std::vector<std::uint8_t> bytes{
        0xF0, 0x00, 0x66, 0x0D, options.address[0], options.address[1], options.address[2]};
    // Flips one bit of the last address byte, 0x57 to 0x47, and leaves the top bit clear as SysEx
    // data needs.
    if (options.wrongAddress)
        bytes[6] = static_cast<std::uint8_t>(bytes[6] ^ 0x10);
    if (options.protocol != 1)
        bytes.push_back(0x00);
    bytes.push_back(Stompdeck::byteOf(type));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    // Every reply is at least 10 bytes: a short-form one-byte reply carries a pad byte.
    if (bytes.size() < 9)
        bytes.push_back(0x00);
    bytes.push_back(0xF7);
    const auto message = MidiMessageBuild::getInstance()->buildSysexMessage_Raw(bytes);

    // The extra messages go out ahead of the reply on the same port. The lambda holds its own copy
    // of the message, since it may run long after reply() has returned.
    auto deliver = [this, message]
    {
        for (int i = 0; i < options.floodMessagesPerReply; ++i)
            ports.send(juce::MidiMessage(i % 2 == 0 ? 0xF8 : 0xFE));
        // Controllers run from 1 to 100 and values from 0 to 127, so both stay in the MIDI range
        // however large the count.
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
    // Counted from now, not from the first reply: latency 20 and repeat 100 give 120 ms.
    const auto repeatAfter = options.replyLatencyMs + options.repeatRepliesAfterMs;
    auto repeat = [this, deliver, run = plugs]
    {
        // The lock is held over both the check and the sending, so no restart slips in between.
        // The run number catches ports plugged in since; Off catches the gap before they return,
        // when plugs has not moved yet.
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (run == plugs && mode != Mode::Off)
            deliver();
    };
    if (repeatAfter > 0)
        schedule(repeatAfter, repeat);
    else
        repeat();
}

// Holds lock from start to end, so replies without latency leave before it returns. Messages are
// recorded even when they are then ignored for their mode, header or address.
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

    using Stompdeck::PacketSubType;
    using Stompdeck::PacketType;
    // Requests carry the type at index 8 in either protocol, unlike replies, which have it at
    // index 7 in protocol 1.
    const auto type = static_cast<PacketType>(raw[8]);
    const auto sub = static_cast<PacketSubType>(raw[9]);
    const std::vector<std::uint8_t> payload(raw + 10, raw + size - 1);
    auto* build = MidiMessageBuild::getInstance();
    constexpr std::uint8_t refusedCode = 1, patternRefused = 1, noPattern = 1;

    if (mode == Mode::BootLoader)
    {
        if (!Stompdeck::isBootLoaderPacket(type))
            return;
        auto stamped = message;
        stamped.setTimeStamp(juce::Time::getMillisecondCounterHiRes()); // for the time per packet
        // The image's first packet begins a new write, as a boot loader's first block does,
        // unless it is the packet the write in progress expects next.
        const std::vector<std::uint8_t> bytes(raw, raw + size);
        // Take an image A B C: when A arrives after A B, the packet expected next is C, so the run
        // starts over with A. In an image A A B the second A is the one expected, so the run goes
        // on.
        const auto next = static_cast<size_t>(bootLoaderPackets.size());
        if (!expected.empty() && bytes == expected.front() &&
            (next >= expected.size() || expected[next] != bytes))
            bootLoaderPackets.clearQuick();
        bootLoaderPackets.add(stamped);
        // From here until a whole image boots, plugIn() brings the pedal back in its boot loader.
        flashHalfWritten = true;
        // Numbers the boot-loader packets over all runs, and the unplug, failure and silence
        // switches compare with it. The index below also counts update packets taken in normal
        // mode, and dropReplyToPacket goes by that one.
        const int seen = bootLoaderPacketsSeen;
        if (bootLoaderPacketsSeen++ == options.unplugAtBootLoaderPacket)
        {
            options.unplugAtBootLoaderPacket = -1; // once
            // Scheduled even without a delay: unplug() takes portsLock and waits for receive() to
            // end, so calling it here would block.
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
                reply(PacketType::bootLoaderAnswer, {refusedCode});
            return;
        }
        const bool silent =
            options.silentFromBootLoaderPacket >= 0 && seen >= options.silentFromBootLoaderPacket;
        // A dropped reply leaves the packet in the run. If the host then sends B of an image A B C
        // again, the run becomes A B B C and ends half-written.
        if (options.replyMode && index != options.dropReplyToPacket && !silent)
            reply(PacketType::bootLoaderAnswer);
        if (silent)
            return;                            // hung: it takes nothing more either
        if (type == PacketType::bootLoaderEnd) // the last packet of an image, or of a part of it
            endOfBootLoaderRun();
        return;
    }

    // The version query this program sends: one byte 0 after the type.
    if (type == PacketType::versionQuery && size == 11 && raw[9] == 0x00)
    {
        // A version query of another shape does not get here; it is handled with the firmware
        // packets at the end.
        reply(PacketType::versionReply, {version[0], version[1], version[2], version[3]});
        return;
    }
    if (type == PacketType::pattern && sub == PacketSubType::patternWrite)
    {
        const auto record = build->transformSysExFormatToFilterAnimationData(payload);
        // Only a record that unpacks to the full pattern size is stored, replacing one of the same
        // number. Otherwise the patterns stay as they were and the answer carries the failure
        // status.
        const bool valid = !options.refusePatternWrites && build->transform7bitTo8BitData(payload).size() ==
                                                               MidiMessageBuild::patternFlatSize;
        if (valid)
            patterns[static_cast<int>(static_cast<std::int32_t>(record.number))] = record;
        reply(PacketType::pattern,
              {Stompdeck::byteOf(PacketSubType::patternWrite), valid ? std::uint8_t{0} : patternRefused});
        return;
    }
    if (type == PacketType::pattern && sub == PacketSubType::patternRead)
    {
        const auto number =
            build->transform7bitTo8BitData(std::vector<std::uint8_t>(payload.begin(), payload.end()));
        // A request from which no number unpacks is answered like one for a pattern the pedal does
        // not hold.
        const auto found = number.empty() ? patterns.end() : patterns.find(number[0]);
        const auto read = Stompdeck::byteOf(PacketSubType::patternRead);
        if (found == patterns.end())
        {
            if (options.protocol == 1)
                reply(PacketType::pattern, {read, noPattern}); // short form: 11 bytes, one status byte
            else
                reply(PacketType::pattern, {read}); // 11 bytes: no pattern
            return;
        }
        auto body = build->transformFilterAnimationDataToSysExFormat(found->second);
        body.insert(body.begin(), read);
        reply(PacketType::pattern, body);
        return;
    }
    if (type == PacketType::command || type == PacketType::applicationData ||
        type == PacketType::applicationEnd || type == PacketType::versionQuery)
    {
        // Counted together with the boot-loader packets. Whatever is neither a command nor
        // application data, a leftover version query included, gets the applicationEnd answer.
        const int index = firmwarePackets++;
        if (options.replyMode && index != options.dropReplyToPacket)
            reply(type == PacketType::command           ? PacketType::commandAnswer
                  : type == PacketType::applicationData ? PacketType::applicationDataAnswer
                                                        : PacketType::applicationEndAnswer);
        // The restart follows even when the answer was dropped or replies are off; it comes after
        // reply() so that the answer leaves before the ports go.
        if (type == PacketType::command && sub == PacketSubType::restartIntoBootLoader)
            restartLater(Mode::BootLoader);
    }
}
