#include "Pedal/GadgetPedalPorts.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace
{
// The card id of a gadget on that UDC: unique, so two pedals' cards are told apart.
juce::String cardIdFor(const juce::String& udc)
{
    // Keeps only the digits after the last dot, so "dummy_udc.1" gives "pedal1". A name without a
    // dot is searched whole.
    return "pedal" + udc.fromLastOccurrenceOf(".", false, false).retainCharacters("0123456789");
}

// configfs attributes take one write of the whole value; no seeking, no appending.
bool writeText(const juce::File& file, const juce::String& text)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY);
    if (fd < 0)
        return false;
    const auto line = text + "\n";
    // Counted in UTF-8 bytes with the newline, since a write that takes fewer bytes is reported as
    // a failure.
    const auto size = static_cast<ssize_t>(line.getNumBytesAsUTF8());
    const bool written = ::write(fd, line.toRawUTF8(), static_cast<size_t>(size)) == size;
    return ::close(fd) == 0 && written;
}
} // namespace

GadgetPedalPorts::GadgetPedalPorts(const juce::String& u, int hostReadablePorts, int hostWritablePorts)
    : udc(u), cardId(cardIdFor(u)), gadget(configRoot().getChildFile("stompdeck-" + cardId))
{
    if (!configRoot().isDirectory())
        throw std::runtime_error("no USB gadget framework at " +
                                 configRoot().getFullPathName().toStdString());
    const auto function = gadget.getChildFile("functions/midi." + cardId);
    const auto config = gadget.getChildFile("configs/c.1");
    if (!gadget.createDirectory() || !gadget.getChildFile("strings/0x409").createDirectory() ||
        !config.createDirectory() || !config.getChildFile("strings/0x409").createDirectory() ||
        !function.createDirectory())
        throw std::runtime_error("cannot make the gadget " + gadget.getFullPathName().toStdString());
    write("idVendor", "0x1d6b");  // Linux Foundation
    write("idProduct", "0x0104"); // multifunction composite gadget
    write("strings/0x409/manufacturer", "Aldmere");
    write("strings/0x409/serialnumber", "SIM-" + cardId);
    write("configs/c.1/strings/0x409/configuration", "MIDI");
    // This becomes the ALSA card id that plug() looks up. The function's attributes are set before
    // the symlink below because the kernel refuses to change them once the function is linked into
    // a configuration.
    write("functions/midi." + cardId + "/id", cardId);
    // The gadget's out ports are what the host reads; its in ports what the host writes.
    write("functions/midi." + cardId + "/out_ports", juce::String(hostReadablePorts));
    write("functions/midi." + cardId + "/in_ports", juce::String(hostWritablePorts));
    if (::symlink(function.getFullPathName().toRawUTF8(),
                  config.getChildFile("midi." + cardId).getFullPathName().toRawUTF8()) != 0)
        throw std::runtime_error("cannot add the MIDI function to the gadget");
}

GadgetPedalPorts::~GadgetPedalPorts()
{
    // Unbinds the gadget and joins the reader first, so that nothing uses the tree while it is
    // removed.
    unplug();
    // configfs wants its tree taken down leaf first.
    ::unlink(gadget.getChildFile("configs/c.1/midi." + cardId).getFullPathName().toRawUTF8());
    // Each folder comes after the ones inside it: the configuration's strings go before the
    // configuration. The link is already gone by now, as neither the configuration nor the
    // function can be removed while it exists.
    for (const auto* folder : {"configs/c.1/strings/0x409", "configs/c.1", "strings/0x409"})
        ::rmdir(gadget.getChildFile(folder).getFullPathName().toRawUTF8());
    ::rmdir(gadget.getChildFile("functions/midi." + cardId).getFullPathName().toRawUTF8());
    ::rmdir(gadget.getFullPathName().toRawUTF8());
}

void GadgetPedalPorts::write(const juce::String& relativePath, const juce::String& text) const
{
    if (!writeText(gadget.getChildFile(relativePath), text))
        throw std::runtime_error("cannot write " + relativePath.toStdString() + " of the gadget");
}

void GadgetPedalPorts::plug(const juce::String& name, Receiver receiver)
{
    std::lock_guard<std::mutex> guard(stateLock);
    // Plugged again while plugged: the running reader goes first, never a second over it.
    if (reader.joinable())
        stop();
    write("strings/0x409/product", name);
    write("UDC", udc);

    // The function's card appears when the gadget binds.
    int card = -1;
    for (int waitedMs = 0; waitedMs < 5000 && (card = snd_card_get_index(cardId.toRawUTF8())) < 0;
         waitedMs += 10)
        juce::Thread::sleep(10);
    const auto device = "hw:" + juce::String(card) + ",0,0";
    if (card < 0 || snd_rawmidi_open(&input, &output, device.toRawUTF8(), SND_RAWMIDI_NONBLOCK) < 0)
    {
        input = output = nullptr;
        std::fprintf(stderr, "stompdeck-pedal: the gadget's MIDI card %s did not open\n", cardId.toRawUTF8());
        return;
    }
    snd_rawmidi_nonblock(output, 0); // replies are written whole
    // The gadget takes whatever the host sends and drops what its input buffer cannot hold, where
    // a real pedal would hold the USB transfer back: the largest buffer the kernel allows keeps a
    // reader that is not scheduled for a while from losing bytes.
    snd_rawmidi_params_t* params = nullptr;
    if (snd_rawmidi_params_malloc(&params) == 0)
    {
        if (snd_rawmidi_params_current(input, params) == 0 &&
            snd_rawmidi_params_set_buffer_size(input, params, 1024 * 1024) == 0)
            snd_rawmidi_params(input, params);
        snd_rawmidi_params_free(params);
    }
    stopping = false;
    reader = std::thread([this, r = std::move(receiver)] { read(r); });
}

void GadgetPedalPorts::unplug()
{
    std::lock_guard<std::mutex> guard(stateLock);
    stop();
}

void GadgetPedalPorts::stop()
{
    stopping = true;
    if (reader.joinable())
        reader.join();
    closeCard();
    if (gadget.getChildFile("UDC").existsAsFile())
        writeText(gadget.getChildFile("UDC"), ""); // unbound: gone from the host's bus
}

void GadgetPedalPorts::closeCard()
{
    std::lock_guard<std::mutex> guard(outputLock);
    if (input != nullptr)
        snd_rawmidi_close(input);
    if (output != nullptr)
        snd_rawmidi_close(output);
    input = output = nullptr;
}

void GadgetPedalPorts::send(const juce::MidiMessage& message)
{
    std::lock_guard<std::mutex> guard(outputLock);
    if (output == nullptr)
        return;
    const auto* bytes = message.getRawData();
    size_t left = static_cast<size_t>(message.getRawDataSize());
    while (left > 0)
    {
        // May accept only part of the message: if 4 of 10 bytes go out, the next pass starts at
        // the fifth with 6 left.
        const auto written = snd_rawmidi_write(output, bytes, left);
        if (written < 0)
            return; // the host went away
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    snd_rawmidi_drain(output);
}

void GadgetPedalPorts::read(Receiver receiver)
{
    MidiByteStream stream(std::move(receiver));
    const int count = snd_rawmidi_poll_descriptors_count(input);
    std::vector<pollfd> descriptors(static_cast<size_t>(juce::jmax(1, count)));
    snd_rawmidi_poll_descriptors(input, descriptors.data(), static_cast<unsigned int>(descriptors.size()));
    std::uint8_t buffer[4096];
    while (!stopping)
    {
        // Wakes at least every 50 ms to check stopping, which keeps the join in unplug() short.
        if (::poll(descriptors.data(), descriptors.size(), 50) <= 0)
            continue;
        // -EAGAIN goes straight back to poll. For zero or another error the loop sleeps 10 ms,
        // since poll may return at once on a failed device and the thread would spin.
        const auto got = snd_rawmidi_read(input, buffer, sizeof(buffer));
        if (got > 0)
            stream.push(buffer, static_cast<size_t>(got));
        else if (got != -EAGAIN)
            juce::Thread::sleep(10);
    }
}
