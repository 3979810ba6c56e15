/*
 * Receives MIDI from one ALSA sequencer port through a client of its own. openSequencerInput
 * checks the source port, creates a private receiving port and hands the handle to a
 * SequencerInput. start subscribes that port to the source and runs a reader thread, which turns
 * events back into bytes for the splitter; the splitter's messages reach the callback on that same
 * thread. stop ends the thread before the subscription, and destruction closes the handle last.
 */
#include "Midi/SequencerInput.h"

#include "Midi/MidiStreamSplitter.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <thread>

namespace
{
class SequencerInput : public MidiPlatform::InputPort
{
public:
    // The callback is not owned and must stay valid until the reader has been joined. It gets a
    // null source, as no juce::MidiInput exists here.
    SequencerInput(snd_seq_t* s, int own, int client, int port, juce::String n, juce::MidiInputCallback* c)
        : seq(s), ownPort(own), source{static_cast<unsigned char>(client), static_cast<unsigned char>(port)},
          name(std::move(n)), callback(c),
          splitter([this](const juce::MidiMessage& m) { callback->handleIncomingMidiMessage(nullptr, m); },
                   [this](const std::uint8_t* data, size_t size, double time)
                   { callback->handlePartialSysexMessage(nullptr, data, static_cast<int>(size), time); })
    {
    }

    ~SequencerInput() override
    {
        // The reader uses seq until it is joined, so closing the handle first would pull it from
        // under a running thread.
        stop();
        snd_seq_close(seq);
    }

    void start() override
    {
        if (reader.joinable())
            return;
        // When subscribing fails no thread is started, so stop stays a no-op and start can be
        // tried again.
        if (snd_seq_connect_from(seq, ownPort, source.client, source.port) < 0)
            return;
        // Cleared before the thread exists: after an earlier stop it is still true, and run would
        // leave its loop at once.
        stopping = false;
        reader = std::thread([this] { run(); });
    }

    void stop() override
    {
        if (!reader.joinable())
            return;
        // The join waits for the poll timeout, up to about 100 ms, or for a callback in progress.
        // Calling stop from the callback would make the reader join itself.
        stopping = true;
        reader.join();
        snd_seq_disconnect_from(seq, ownPort, source.client, source.port);
    }

    juce::String getName() const override { return name; }

private:
    snd_seq_t* seq;
    int ownPort;
    snd_seq_addr_t source;
    juce::String name;
    juce::MidiInputCallback* callback;
    MidiStreamSplitter splitter;
    std::atomic<bool> stopping{false};
    std::thread reader;

    void run()
    {
        snd_midi_event_t* decoder = nullptr;
        if (snd_midi_event_new(16, &decoder) < 0)
            return;
        // Every message with its own status byte: the splitter keeps running status itself.
        snd_midi_event_no_status(decoder, 1);
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> descriptors(static_cast<size_t>(juce::jmax(1, count)));
        snd_seq_poll_descriptors(seq, descriptors.data(), static_cast<unsigned int>(descriptors.size()),
                                 POLLIN);
        while (!stopping)
        {
            // The timeout lets the loop notice stopping even when no events arrive.
            if (::poll(descriptors.data(), descriptors.size(), 100) <= 0)
                continue;
            snd_seq_event_t* event = nullptr;
            // The handle is non-blocking: events are drained until the call returns an error, as
            // it does when none are left, and then poll waits again.
            while (!stopping && snd_seq_event_input(seq, &event) >= 0 && event != nullptr)
            {
                // Seconds, as the framework stamps its input: 2500 ms becomes 2.5.
                const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
                if (event->type == SND_SEQ_EVENT_SYSEX)
                {
                    // Any length: a piece of a SysEx goes to the splitter as it is.
                    splitter.push(static_cast<const std::uint8_t*>(event->data.ext.ptr), event->data.ext.len,
                                  now);
                }
                else
                {
                    std::uint8_t bytes[16];
                    const long size = snd_midi_event_decode(decoder, bytes, sizeof(bytes), event);
                    snd_midi_event_reset_decode(decoder);
                    // Events with no MIDI bytes, such as subscription notices, decode to an error
                    // and are skipped.
                    if (size > 0)
                        splitter.push(bytes, static_cast<size_t>(size), now);
                }
                event = nullptr;
            }
        }
        snd_midi_event_free(decoder);
    }
};
} // namespace

std::unique_ptr<MidiPlatform::InputPort> openSequencerInput(int client, int port,
                                                            juce::MidiInputCallback* callback)
{
    snd_seq_t* seq = nullptr;
    // The callback is tested first, so a null one returns before any handle is opened.
    if (callback == nullptr || snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    // A port that does not exist counts as having no capabilities, and is refused below like one
    // that cannot be read or subscribed to.
    const auto caps =
        snd_seq_get_any_port_info(seq, client, port, info) >= 0 ? snd_seq_port_info_get_capability(info) : 0u;
    if ((caps & SND_SEQ_PORT_CAP_READ) == 0 || (caps & SND_SEQ_PORT_CAP_SUBS_READ) == 0)
    {
        snd_seq_close(seq);
        return nullptr;
    }
    const auto name = juce::String::fromUTF8(snd_seq_port_info_get_name(info));
    snd_seq_set_client_name(seq, "Stompdeck input");
    // Room for a sender's long SysEx events; longer pieces are lost, never a stall.
    snd_seq_set_input_buffer_size(seq, 2 * MidiStreamSplitter::maxSysExBytes);
    snd_seq_set_client_pool_input(seq, 1000);
    // Written to only by its subscription: never offered as anyone's output.
    const int own = snd_seq_create_simple_port(
        seq, "input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION);
    if (own < 0)
    {
        snd_seq_close(seq);
        return nullptr;
    }
    // The object owns seq from here on; the failure paths above close it themselves.
    return std::make_unique<SequencerInput>(seq, own, client, port, name, callback);
}
