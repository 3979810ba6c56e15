// Model descriptions from arbitrary bytes: JSON reading, then the description reader, then the
// protocol parameters and the intro picture as the screens decode it, with a model folder that
// holds a picture, a sub folder and a link out.
#include "Catalogue/Device.h"
#include "Catalogue/StompdeckConstants.h"
#include "FuzzCheck.h"
#include "Style/IntroPicture.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
// One folder serves all inputs of a run. It offers names that load, a name that fails to decode
// and a name that leads outside.
struct ModelFolder
{
    ModelFolder()
    {
        root = uniqueFuzzFolder("/tmp/stompdeck-fuzz-device-");
        folder = root.getChildFile("model");
        // createDirectory also makes the missing parent, the model folder itself.
        folder.getChildFile("pictures").createDirectory();

        juce::Image image(juce::Image::RGB, 4, 3, true);
        juce::PNGImageFormat png;
        for (const auto* name : {"intro.png", "pictures/intro.png"})
        {
            juce::FileOutputStream stream(folder.getChildFile(name));
            png.writeImageToStream(image, stream);
        }
        // Lies beside the model folder, so a description can reach it only through ".." or the
        // link below.
        root.getChildFile("outside.png").replaceWithData("not a picture", 13);
        // Just the 8-byte PNG signature: the file is found and recognised, but there is no image
        // to decode.
        folder.getChildFile("broken.png").replaceWithData("\x89PNG\r\n\x1a\n", 8);
        [[maybe_unused]] const int linked =
            ::symlink(root.getChildFile("outside.png").getFullPathName().toRawUTF8(),
                      folder.getChildFile("link.png").getFullPathName().toRawUTF8());
    }

    ~ModelFolder() { root.deleteRecursively(); }

    juce::File root;
    juce::File folder;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static ModelFolder model;
    auto json = Device::parseJsonText(juce::MemoryBlock(data, size));
    const std::unique_ptr<Device> device(Device::parse(json, model.folder));
    if (device != nullptr)
    {
        const auto params = Stompdeck::makeDeviceConfigParams(*device);
        (void)params;
        (void)Stompdeck::introPicture(*device);
    }
    return 0;
}
