#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Protocol/PacketType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace Stompdeck
{
// Why a .syx file cannot update a model, before anything is sent.
enum class FirmwareFileProblem
{
    none,
    unreadable, // missing, a folder, or its bytes cannot be read
    notAFile,   // a pipe, a device or a socket: reading it could block for ever
    tooLarge,   // more than MidiMessageBuild::maxImageFileBytes
    noMessages, // not one complete SysEx message
    otherModel  // a message not addressed to the model (maker identifier and address bytes)
};

// A firmware image read once, from a file or a download: what is checked, what is sent and what
// is kept for a resume are this one value, whatever happens to the file afterwards. Copies share
// the bytes.
class UpdateImage
{
public:
    // One SysEx message of the image, with its type and sub type (long header form).
    struct Packet
    {
        juce::MidiMessage message;
        PacketType type{};
        PacketSubType subType{};
    };

    UpdateImage() = default;
    // The file's bytes as they are now; a file that cannot be read gives an empty image whose
    // readProblem says why.
    static UpdateImage read(const juce::File& file);
    // Bytes already in memory (a download), shown to the user as name.
    static UpdateImage fromBytes(const juce::MemoryBlock& bytes, const juce::String& name);

    FirmwareFileProblem readProblem() const;
    // Whether the image can update the model: read, with messages, each addressed to it.
    FirmwareFileProblem check(const DeviceConfigParams& model) const;

    bool isEmpty() const { return packets().empty(); }
    // The complete F0 ... F7 messages, in file order; bytes between them are dropped.
    const std::vector<Packet>& packets() const;
    const juce::MemoryBlock& bytes() const;
    const juce::String& name() const;
    // Where it was read from; none for a download.
    const juce::File& file() const;

private:
    struct Data
    {
        juce::MemoryBlock bytes;
        std::vector<Packet> packets;
        juce::String name;
        juce::File file;
        FirmwareFileProblem problem = FirmwareFileProblem::none;
    };
    std::shared_ptr<const Data> data;

    static UpdateImage made(Data data);
};
} // namespace Stompdeck
