#include "Midi/JuceMidiPlatform.h"

#include "Midi/RawMidiStatus.h"
#include "Midi/SequencerInput.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
class FrameworkInput : public MidiPlatform::InputPort
{
public:
    explicit FrameworkInput(std::unique_ptr<juce::MidiInput> p) : port(std::move(p)) {}
    void start() override { port->start(); }
    void stop() override { port->stop(); }
    juce::String getName() const override { return port->getName(); }

private:
    std::unique_ptr<juce::MidiInput> port;
};

class FrameworkOutput : public MidiPlatform::OutputPort
{
public:
    explicit FrameworkOutput(std::unique_ptr<juce::MidiOutput> p) : port(std::move(p)) {}
    void sendMessageNow(const juce::MidiMessage& message) override { port->sendMessageNow(message); }
    void stopBackgroundThread() override { port->stopBackgroundThread(); }
    juce::String getName() const override { return port->getName(); }

private:
    std::unique_ptr<juce::MidiOutput> port;
};

// Lifetime token of one subscription. The connection given to the caller holds the lasting strong
// reference and the watcher only a weak one, so dropping the connection ends the callbacks,
// including those already posted but not yet run.
struct ListenerRecord
{
    std::function<void()> callback;
};

class FrameworkListConnection : public MidiPlatform::ListConnection
{
public:
    explicit FrameworkListConnection(std::shared_ptr<ListenerRecord> r) : record(std::move(r)) {}

private:
    std::shared_ptr<ListenerRecord> record;
};

// Other events arrive on the announce port too, such as ports being subscribed; they leave the
// device list as it is and fall to the default.
bool isAnnouncement(int type)
{
    switch (type)
    {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        return false;
    }
}
} // namespace

// Listens to the sequencer's announce port and tells every listener, on the message thread,
// that clients or ports came or went. No polling of the port lists.
class JuceMidiPlatform::AnnouncementWatcher : public juce::Thread
{
public:
    AnnouncementWatcher() : juce::Thread("MidiAnnouncements")
    {
        // Non-blocking mode matters to run(), which reads until the sequencer has no more events;
        // a blocking handle would hang in that inner loop. When opening fails the thread is not
        // started, and listeners can still be added but are not called.
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name(seq, "Stompdeck port watcher");
        ownClient = snd_seq_client_id(seq);
        // The port must be writable for announcements to be delivered to it; the no-export flag
        // asks other programs not to route anything to it.
        const int port = snd_seq_create_simple_port(seq, "announcements",
                                                    SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                    SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0 ||
            snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        {
            snd_seq_close(seq);
            seq = nullptr;
            return;
        }
        // Started last, because run() uses seq and ownClient without a lock and relies on both
        // being set.
        startThread();
    }

    ~AnnouncementWatcher() override
    {
        // The thread must end before the handle it reads is closed. Its poll wakes at least every
        // 100 ms, which fits well within the 2000 ms allowed.
        stopThread(2000);
        if (seq != nullptr)
            snd_seq_close(seq);
    }

    std::shared_ptr<ListenerRecord> add(std::function<void()> callback)
    {
        auto record = std::make_shared<ListenerRecord>();
        record->callback = std::move(callback);
        std::lock_guard<std::mutex> guard(lock);
        listeners.push_back(record);
        return record;
    }

    void run() override
    {
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> descriptors(static_cast<size_t>(juce::jmax(1, count)));
        snd_seq_poll_descriptors(seq, descriptors.data(), static_cast<unsigned int>(descriptors.size()),
                                 POLLIN);

        while (!threadShouldExit())
        {
            // The timeout lets the loop look at the exit flag even when nothing is announced; a
            // timeout and a poll error both just go round again.
            if (::poll(descriptors.data(), descriptors.size(), 100) <= 0)
                continue;
            // Everything pending is drained before anyone is told, so a device that announces one
            // client and two ports in a burst causes one notification instead of three.
            bool changed = false;
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(seq, &event) >= 0 && event != nullptr)
            {
                // Our own sequencer clients coming and going are no change of the device list.
                if (isAnnouncement(event->type) && event->data.addr.client != ownClient)
                    changed = true;
                event = nullptr;
            }
            if (changed)
                notify();
        }
    }

private:
    snd_seq_t* seq = nullptr;
    int ownClient = -1;
    std::mutex lock;
    std::vector<std::weak_ptr<ListenerRecord>> listeners;

    void notify()
    {
        // Copied under the lock and used outside it, so add() is not held up while the callbacks
        // are posted.
        std::vector<std::weak_ptr<ListenerRecord>> current;
        {
            std::lock_guard<std::mutex> guard(lock);
            current = listeners;
        }
        for (auto& weak : current)
            juce::MessageManager::callAsync(
                [weak]
                {
                    // Locked only when the message thread gets here, and the strong reference
                    // keeps the record alive while its callback runs.
                    if (auto record = weak.lock())
                        record->callback();
                });
    }
};

// Sends long SysEx messages through the sequencer on a thread of its own, one after another, in
// chunks the sequencer's event pool takes; the receiving side joins the chunks again. To a MIDI
// device (a pedal on USB) each chunk goes once the device's output buffer has room for it, so the
// message goes as fast as the device takes it; to any other port at a fixed pace.
class JuceMidiPlatform::SysExWorker
{
public:
    SysExWorker() : thread([this] { run(); }) {}

    // The worker leaves its loop only once the queue is empty, so jobs already queued are still
    // sent and the join can take as long as they need.
    ~SysExWorker()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    struct Job
    {
        std::vector<std::uint8_t> bytes;
        int client = 0;
        int port = 0;
        // Runs on the worker thread once the job is over, whether or not the whole message went
        // out; it may be empty.
        std::function<void()> finished;
    };

    void add(Job job)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            jobs.push_back(std::move(job));
        }
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool stopping = false;
    // Declared last so that the mutex, the condition variable, the queue and the stop flag exist
    // before the thread starts using them.
    std::thread thread;

    static constexpr size_t chunkSize = static_cast<size_t>(wholeSysExChunkSize);
    static constexpr int stallLimitMs = 30000;
    static constexpr int chunkPauseUs = 8000; // 256 bytes per 8 ms: 32 KB/s, for other ports
    static constexpr int roomPollUs = 250;    // a full-speed USB port drains a chunk in about 0.3 ms

    // The device's output buffer behind a port of the sequencer's kernel client for a card.
    struct DeviceBuffer
    {
        juce::File status;
        int subdevice = 0;
    };

    static std::optional<DeviceBuffer> deviceBufferOf(snd_seq_t* seq, int client, int port)
    {
        snd_seq_client_info_t* info = nullptr;
        snd_seq_client_info_alloca(&info);
        if (snd_seq_get_any_client_info(seq, client, info) < 0 ||
            snd_seq_client_info_get_type(info) != SND_SEQ_KERNEL_CLIENT)
            return std::nullopt;
        const int card = snd_seq_client_info_get_card(info);
        if (card < 0)
            return std::nullopt;
        return DeviceBuffer{Stompdeck::RawMidiStatus::fileFor(card, port),
                            Stompdeck::RawMidiStatus::subdeviceOf(port)};
    }

    // Waits until the buffer takes length bytes (or, with length 0, until it is empty). False when
    // it stays full for stallLimitMs; buffer reset when it does not say how full it is.
    static bool waitForRoom(std::optional<DeviceBuffer>& buffer, size_t length)
    {
        using Clock = std::chrono::steady_clock;
        int lastRoom = -1;
        auto lastChange = Clock::now();
        for (;;)
        {
            const auto output = Stompdeck::RawMidiStatus::read(buffer->status, buffer->subdevice);
            if (!output.known() || static_cast<size_t>(output.size) < length)
            {
                buffer.reset();
                return true;
            }
            if (length > 0 ? static_cast<size_t>(output.room) >= length : output.room == output.size)
                return true;
            const auto now = Clock::now();
            if (output.room != lastRoom)
            {
                lastRoom = output.room;
                lastChange = now;
            }
            else if (now - lastChange > std::chrono::milliseconds(stallLimitMs))
                return false;
            ::usleep(roomPollUs);
        }
    }

    // The kernel's event pool fills faster than the receiver drains it: wait for room rather
    // than drop a chunk, which would break the message.
    static bool outputWhenRoom(snd_seq_t* seq, snd_seq_event_t& event)
    {
        // Each failed try costs a sleep of at least 1 ms, so a receiver that makes no room for
        // about 30 s ends the wait. Errors other than a lack of room give up at once.
        for (int stalledMs = 0; stalledMs < stallLimitMs;)
        {
            const int result = snd_seq_event_output_direct(seq, &event);
            if (result >= 0)
                return true;
            if (result != -EAGAIN && result != -ENOSPC)
                return false;
            ::usleep(1000);
            ++stalledMs;
        }
        return false;
    }

    static void send(const Job& job)
    {
        snd_seq_t* seq = nullptr;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
            return;
        // The default output pool stays: it bounds how far the sender runs ahead of the
        // receiver, whose input queue would otherwise overflow and lose chunks.
        snd_seq_set_client_name(seq, "SysExFullSender");
        const int port =
            snd_seq_create_simple_port(seq, "OutputPort", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port >= 0 && snd_seq_connect_to(seq, port, job.client, job.port) >= 0)
        {
            // Known once connected: the connection opens the device's buffer.
            auto buffer = deviceBufferOf(seq, job.client, job.port);
            bool delivered = true;
            for (size_t offset = 0; offset < job.bytes.size(); offset += chunkSize)
            {
                const auto length = std::min(chunkSize, job.bytes.size() - offset);
                if (buffer.has_value() && !waitForRoom(buffer, length))
                {
                    delivered = false;
                    break;
                }
                snd_seq_event_t event;
                snd_seq_ev_clear(&event);
                snd_seq_ev_set_source(&event, port);
                snd_seq_ev_set_subs(&event);
                snd_seq_ev_set_direct(&event);
                snd_seq_ev_set_sysex(&event, static_cast<unsigned int>(length),
                                     const_cast<std::uint8_t*>(job.bytes.data() + offset));
                if (!outputWhenRoom(seq, event))
                {
                    delivered = false;
                    break;
                }
                // The receiving client's queue is small and a full one drops chunks, so the
                // sender keeps to a rate receivers keep up with.
                if (!buffer.has_value())
                    ::usleep(chunkPauseUs);
            }
            snd_seq_drain_output(seq);
            snd_seq_sync_output_queue(seq);
            // Finished once the device has taken the last byte, not when it was handed over.
            if (delivered && buffer.has_value())
                waitForRoom(buffer, 0);
        }
        snd_seq_close(seq);
    }

    void run()
    {
        for (;;)
        {
            Job job;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [this] { return stopping || !jobs.empty(); });
                // The wait ends with an empty queue only when stopping is set.
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Sent with the lock released, as a long message takes seconds and add() must not wait
            // for it.
            send(job);
            if (job.finished)
                job.finished();
        }
    }
};

// Looks clients and ports up on a sequencer handle of its own, kept open: a handle opened per
// look-up would announce a new client each time and wake every port watcher.
class JuceMidiPlatform::Queries
{
public:
    ~Queries()
    {
        if (seq != nullptr)
            snd_seq_close(seq);
    }

    PortOwner owner(int client, int port)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!open() || !portExists(client, port))
            return {};
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_client_info_alloca(&clientInfo);
        if (snd_seq_get_any_client_info(seq, client, clientInfo) < 0)
            return {};
        const auto name = juce::String::fromUTF8(snd_seq_client_info_get_name(clientInfo));
        // A kernel client stands for a sound card: the USB device behind it is the pedal.
        auto identity =
            PedalIdentity::fromSysfs(juce::File("/sys"), snd_seq_client_info_get_card(clientInfo));
        if (!identity.isKnown())
            identity = PedalIdentity::softwarePort(name, portName(client, port));
        return {juce::String(client), name, identity};
    }

    bool isWritable(int client, int port)
    {
        std::lock_guard<std::mutex> guard(lock);
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_port_info_alloca(&portInfo);
        if (!open() || snd_seq_get_any_port_info(seq, client, port, portInfo) < 0)
            return false;
        const auto caps = snd_seq_port_info_get_capability(portInfo);
        // Both capabilities are needed: the worker reaches the destination through a subscription,
        // and write access alone does not permit that.
        return (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE);
    }

private:
    std::mutex lock;
    snd_seq_t* seq = nullptr;
    // Set at the first look-up, successful or not. A failed open is not repeated, and later
    // look-ups then answer with an empty owner or false.
    bool tried = false;

    // Called with the lock held, since it changes seq and tried.
    bool open()
    {
        if (!tried)
        {
            tried = true;
            if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
                seq = nullptr;
            else
                snd_seq_set_client_name(seq, "Stompdeck port queries");
        }
        return seq != nullptr;
    }

    juce::String portName(int client, int port)
    {
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_port_info_alloca(&portInfo);
        if (snd_seq_get_any_port_info(seq, client, port, portInfo) < 0)
            return {};
        return juce::String::fromUTF8(snd_seq_port_info_get_name(portInfo));
    }

    bool portExists(int client, int port)
    {
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_port_info_alloca(&portInfo);
        return snd_seq_get_any_port_info(seq, client, port, portInfo) >= 0;
    }
};

JuceMidiPlatform::JuceMidiPlatform()
    : sysExWorker(std::make_unique<SysExWorker>()), queries(std::make_unique<Queries>())
{
}

// Defined here, where the nested classes held by unique_ptr are complete and can be destroyed.
JuceMidiPlatform::~JuceMidiPlatform() = default;

juce::Array<juce::MidiDeviceInfo> JuceMidiPlatform::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPlatform::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiPlatform::InputPort> JuceMidiPlatform::openInput(const juce::String& identifier,
                                                                     juce::MidiInputCallback* callback)
{
    // Read from the sequencer directly: the framework's input keeps an unfinished SysEx without limit.
    int client = 0, port = 0;
    if (parseIdentifier(identifier, client, port))
        if (auto input = openSequencerInput(client, port, callback))
            return input;
    auto framework = juce::MidiInput::openDevice(identifier, callback);
    return framework != nullptr ? std::make_unique<FrameworkInput>(std::move(framework)) : nullptr;
}

std::unique_ptr<MidiPlatform::OutputPort> JuceMidiPlatform::openOutput(const juce::String& identifier)
{
    auto port = juce::MidiOutput::openDevice(identifier);
    return port != nullptr ? std::make_unique<FrameworkOutput>(std::move(port)) : nullptr;
}

std::unique_ptr<MidiPlatform::ListConnection>
JuceMidiPlatform::addDeviceListListener(std::function<void()> callback)
{
    // The watcher and its thread are created with the first listener, so a platform nobody listens
    // to does without them.
    if (watcher == nullptr)
        watcher = std::make_unique<AnnouncementWatcher>();
    return std::make_unique<FrameworkListConnection>(watcher->add(std::move(callback)));
}

bool JuceMidiPlatform::parseIdentifier(const juce::String& identifier, int& client, int& port)
{
    const int dash = identifier.indexOfChar('-');
    // Accepts "24-0" as client 24 and port 0. A missing or leading dash is refused, and so is a
    // part longer than four characters, which keeps both numbers well within int. The outputs are
    // written only on success.
    if (dash <= 0 || dash > 4 || identifier.length() - dash - 1 > 4)
        return false;
    const auto clientText = identifier.substring(0, dash);
    const auto portText = identifier.substring(dash + 1);
    if (portText.isEmpty() || !clientText.containsOnly("0123456789") || !portText.containsOnly("0123456789"))
        return false;
    client = clientText.getIntValue();
    port = portText.getIntValue();
    return true;
}

MidiPlatform::PortOwner JuceMidiPlatform::getPortOwner(const juce::String& identifier)
{
    int client = 0, port = 0;
    return parseIdentifier(identifier, client, port) ? queries->owner(client, port) : PortOwner{};
}

void JuceMidiPlatform::sendWholeSysEx(std::vector<std::uint8_t> bytes,
                                      const juce::MidiDeviceInfo& destination, std::function<void()> finished)
{
    // Addressed by the port itself: two pedals of one model have ports of the same name.
    SysExWorker::Job job;
    // The order counts: parsing fills in job.client and job.port, which the look-up after it
    // reads.
    if (destination.identifier.isEmpty() || !parseIdentifier(destination.identifier, job.client, job.port) ||
        !queries->isWritable(job.client, job.port))
    {
        // An empty identifier means no destination was chosen and is skipped without a report; any
        // other failure is reported by name, or by identifier when the name is empty.
        if (destination.identifier.isNotEmpty())
            reportMissingDestination(destination.name.isNotEmpty() ? destination.name
                                                                   : destination.identifier);
        // Here the callback runs on the calling thread before this method returns, whereas for a
        // queued job it runs later on the worker thread.
        if (finished)
            finished();
        return;
    }
    job.bytes = std::move(bytes);
    job.finished = std::move(finished);
    sysExWorker->add(std::move(job));
}

namespace
{
// Not owned: whoever sets it must keep the platform alive while it is in use, and setting null
// brings back the built-in one.
MidiPlatform* chosenDefault = nullptr;
} // namespace

MidiPlatform& MidiPlatform::getDefault()
{
    if (chosenDefault != nullptr)
        return *chosenDefault;
    // Built on the first call that finds no chosen platform, so the worker thread does not start
    // while a replacement is in place from the beginning.
    static JuceMidiPlatform platform;
    return platform;
}

void MidiPlatform::setDefault(MidiPlatform* platform)
{
    chosenDefault = platform;
}

void MidiPlatform::reportMissingDestination(const juce::String& destinationName)
{
    const auto line = "❌ MIDI device '" + destinationName + "' not found!";
    // Without a system log socket the line goes to standard error, where it can still be seen.
    if (::access("/dev/log", F_OK) == 0)
        ::syslog(LOG_ERR, "%s", line.toRawUTF8());
    else
        std::fprintf(stderr, "%s\n", line.toRawUTF8());
}

// Tries the sequencer with a short-lived handle. An empty text means it can be opened; otherwise
// the text carries ALSA's own error description.
juce::String JuceMidiPlatform::describeUnavailable()
{
    snd_seq_t* seq = nullptr;
    const int error = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (error >= 0)
    {
        snd_seq_close(seq);
        return {};
    }
    return "MIDI is not available: the ALSA sequencer cannot be opened (" +
           juce::String(snd_strerror(error)) + "), so no pedal can be found.";
}
