/*
 * Presents the simulated pedal as an ALSA sequencer client and carries MIDI both ways between its
 * port and that port's subscribers. plug opens the client and starts a thread running read, which
 * feeds incoming events as bytes through a MidiByteStream to the receiver; send turns a message
 * into events on the caller's own thread. stateLock serialises plug and unplug, while outputLock
 * keeps send off a handle that stop is closing. Neither plug nor unplug may be called from the
 * reader thread, because stop joins it.
 */
#include "Pedal/AlsaPedalPorts.h"
#include "Pedal/MidiByteStream.h"

#include <alsa/asoundlib.h>
#include <poll.h>

AlsaPedalPorts::~AlsaPedalPorts()
{
    unplug();
}

void AlsaPedalPorts::plug(const juce::String& name, Receiver receiver)
{
    std::lock_guard<std::mutex> guard(stateLock);
    // Plugged again while plugged: the running reader goes first, never a second over it.
    stop();
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
    {
        seq = nullptr;
        std::fprintf(stderr, "stompdeck-pedal: no ALSA sequencer\n");
        return;
    }
    snd_seq_set_client_name(seq, name.toRawUTF8());
    port = snd_seq_create_simple_port(seq, (name + " MIDI 1").toRawUTF8(),
                                      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                          SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
    // Room for a whole chunk of a long SysEx at once.
    snd_seq_set_client_pool_input(seq, 2000);
    // stop leaves this flag true, so it is cleared before the thread starts; otherwise read would
    // leave its loop at once.
    stopping = false;
    reader = std::thread([this, r = std::move(receiver)] { read(r); });
}

void AlsaPedalPorts::unplug()
{
    std::lock_guard<std::mutex> guard(stateLock);
    stop();
}

void AlsaPedalPorts::stop()
{
    stopping = true;
    // Joined before outputLock is taken: a receiver that is answering through send needs that lock
    // to finish. The handle closes only afterwards, since read uses it without a lock.
    if (reader.joinable())
        reader.join();
    std::lock_guard<std::mutex> output(outputLock);
    if (seq != nullptr)
        snd_seq_close(seq);
    seq = nullptr;
    port = -1;
}

void AlsaPedalPorts::send(const juce::MidiMessage& message)
{
    std::lock_guard<std::mutex> guard(outputLock);
    if (seq == nullptr)
        return;
    snd_midi_event_t* encoder = nullptr;
    const auto size = static_cast<size_t>(message.getRawDataSize());
    // A buffer as large as the message lets a whole SysEx become one event.
    if (snd_midi_event_new(size, &encoder) < 0)
        return;
    snd_seq_event_t event;
    const auto* bytes = message.getRawData();
    for (size_t offset = 0; offset < size;)
    {
        snd_seq_ev_clear(&event);
        const auto used =
            snd_midi_event_encode(encoder, bytes + offset, static_cast<long>(size - offset), &event);
        if (used <= 0)
            break;
        offset += static_cast<size_t>(used);
        // The encoder took bytes but has no complete event yet.
        if (event.type == SND_SEQ_EVENT_NONE)
            continue;
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        // The client is non-blocking, so a full output reports -EAGAIN; the event is retried, not
        // dropped.
        while (snd_seq_event_output_direct(seq, &event) == -EAGAIN)
            juce::Thread::sleep(1);
    }
    snd_midi_event_free(encoder);
}

void AlsaPedalPorts::read(Receiver receiver)
{
    MidiByteStream stream(std::move(receiver));
    snd_midi_event_t* decoder = nullptr;
    snd_midi_event_new(256, &decoder);
    // Every decoded message carries its own status byte, with no running status.
    snd_midi_event_no_status(decoder, 1);
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> descriptors(static_cast<size_t>(juce::jmax(1, count)));
    snd_seq_poll_descriptors(seq, descriptors.data(), static_cast<unsigned int>(descriptors.size()), POLLIN);
    std::uint8_t buffer[256];
    while (!stopping)
    {
        // The 50 ms timeout bounds how long stop waits for an idle reader.
        if (::poll(descriptors.data(), descriptors.size(), 50) <= 0)
            continue;
        snd_seq_event_t* event = nullptr;
        while (snd_seq_event_input(seq, &event) >= 0 && event != nullptr)
        {
            // SysEx skips the decoder, so a chunk may exceed the 256-byte buffer.
            if (event->type == SND_SEQ_EVENT_SYSEX)
                stream.push(static_cast<const std::uint8_t*>(event->data.ext.ptr), event->data.ext.len);
            else if (const auto got = snd_midi_event_decode(decoder, buffer, sizeof(buffer), event); got > 0)
                stream.push(buffer, static_cast<size_t>(got));
            event = nullptr;
        }
    }
    snd_midi_event_free(decoder);
}
