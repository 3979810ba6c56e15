/*
 * Reads a firmware image once and keeps it as a value that does not change afterwards. Both read
 * and fromBytes fill a Data and hand it to made, which splits the bytes into SysEx packets and
 * freezes the result behind a shared pointer. A file that could not be read still gives an image,
 * so callers ask check before sending anything. A default-constructed image has no Data, and the
 * accessors then return static empty values.
 */
#include "Firmware/UpdateImage.h"

#include "Catalogue/FileAccess.h"
#include "Protocol/MidiMessageBuild.h"

namespace Stompdeck
{
namespace
{
// Start, maker (3), address (3), a type and the end: anything shorter carries no packet.
bool isAddressedTo(const juce::MidiMessage& message, const DeviceConfigParams& model)
{
    const auto* b = message.getRawData();
    const auto* maker = MidiMessageBuild::manufacturerId;
    if (message.getRawDataSize() < 9 || b[0] != 0xF0)
        return false;
    // Reached only after the length test above, so indexes up to 6 exist. The mask cuts each part
    // of the model's id to the width of a message byte.
    return b[1] == maker[0] && b[2] == maker[1] && b[3] == maker[2] && b[4] == (model.modelId(0) & 0xFF) &&
           b[5] == (model.modelId(1) & 0xFF) && b[6] == (model.modelId(2) & 0xFF);
}

// Judged before a byte is read, then by the reading itself.
FirmwareFileProblem readInto(const juce::File& file, juce::MemoryBlock& bytes)
{
    // Refuses what exists but is neither a folder nor a plain file before it is opened. A missing
    // file goes on to the read below, which reports it as unreadable.
    if (file.exists() && !file.isDirectory() && !MidiMessageBuild::isPlainImageFile(file))
        return FirmwareFileProblem::notAFile;
    if (MidiMessageBuild::isPlainImageFile(file) && !MidiMessageBuild::isImageFileSize(file))
        return FirmwareFileProblem::tooLarge;
    // The file can grow after the size test, so the read carries the same limit and may still
    // answer tooLarge.
    switch (Files::readUpTo(file, MidiMessageBuild::maxImageFileBytes, bytes))
    {
    case Files::ReadProblem::none:
        break;
    case Files::ReadProblem::notAFile:
        // A folder counts as unreadable, leaving notAFile for pipes, devices and sockets.
        return file.isDirectory() ? FirmwareFileProblem::unreadable : FirmwareFileProblem::notAFile;
    case Files::ReadProblem::tooLarge:
        return FirmwareFileProblem::tooLarge;
    case Files::ReadProblem::missing:
    case Files::ReadProblem::unreadable:
        return FirmwareFileProblem::unreadable;
    }
    return FirmwareFileProblem::none;
}
} // namespace

UpdateImage UpdateImage::made(Data data)
{
    if (data.problem == FirmwareFileProblem::none)
    {
        auto* build = MidiMessageBuild::getInstance();
        for (auto& message : build->parseSysExMessages(data.bytes.getData(), data.bytes.getSize()))
        {
            // Both types are taken before the message is moved into its packet, as a moved-from
            // message can no longer be relied on.
            const auto type = build->getPacketTypeFromMidiMessage(message);
            const auto subType = build->getSubPacketTypeFromMidiMessage(message);
            data.packets.push_back({std::move(message), type, subType});
        }
    }
    else
    {
        data.bytes.reset(); // nothing of a refused file is sent or kept
    }
    UpdateImage image;
    // From here on the data is const and shared, so copying an image copies a pointer, not the
    // bytes.
    image.data = std::make_shared<const Data>(std::move(data));
    return image;
}

UpdateImage UpdateImage::read(const juce::File& file)
{
    Data data;
    data.problem = readInto(file, data.bytes);
    data.name = file.getFileName();
    data.file = file;
    return made(std::move(data));
}

// The problem stays none here, even for bytes without a message. It is check that reports those,
// as noMessages.
UpdateImage UpdateImage::fromBytes(const juce::MemoryBlock& bytes, const juce::String& name)
{
    Data data;
    data.bytes = bytes;
    data.name = name;
    return made(std::move(data));
}

FirmwareFileProblem UpdateImage::readProblem() const
{
    return data != nullptr ? data->problem : FirmwareFileProblem::unreadable;
}

FirmwareFileProblem UpdateImage::check(const DeviceConfigParams& model) const
{
    if (readProblem() != FirmwareFileProblem::none)
        return readProblem();
    // Needed before the loop, which would pass an image without packets. One packet for another
    // model refuses the whole image.
    if (isEmpty())
        return FirmwareFileProblem::noMessages;
    for (const auto& packet : packets())
        if (!isAddressedTo(packet.message, model))
            return FirmwareFileProblem::otherModel;
    return FirmwareFileProblem::none;
}

const std::vector<UpdateImage::Packet>& UpdateImage::packets() const
{
    // Static, so the returned reference stays valid after the call. A reference into data lasts
    // only while some copy of the image holds it.
    static const std::vector<Packet> none;
    return data != nullptr ? data->packets : none;
}

const juce::MemoryBlock& UpdateImage::bytes() const
{
    static const juce::MemoryBlock none;
    return data != nullptr ? data->bytes : none;
}

const juce::String& UpdateImage::name() const
{
    static const juce::String none;
    return data != nullptr ? data->name : none;
}

const juce::File& UpdateImage::file() const
{
    static const juce::File none;
    return data != nullptr ? data->file : none;
}
} // namespace Stompdeck
