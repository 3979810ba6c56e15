#include "Style/IntroPicture.h"

#include <map>

namespace Stompdeck
{
juce::Image introPicture(const Device& device)
{
    struct Decoded
    {
        std::weak_ptr<const juce::MemoryBlock> bytes;
        juce::Image picture;
    };
    // Keyed by the bytes' address; the weak pointer tells a live entry from one whose bytes died
    // and whose address a later description's bytes may have taken.
    static std::map<const juce::MemoryBlock*, Decoded> decoded;
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& bytes = device.introimg;
    if (bytes == nullptr)
        return {};
    std::erase_if(decoded, [](const auto& entry) { return entry.second.bytes.expired(); });
    auto found = decoded.find(bytes.get());
    if (found == decoded.end())
    {
        auto picture = juce::ImageFileFormat::loadFrom(bytes->getData(), bytes->getSize());
        found = decoded.emplace(bytes.get(), Decoded{bytes, picture}).first;
    }
    return found->second.picture;
}
} // namespace Stompdeck
