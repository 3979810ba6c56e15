// Factory pattern files from arbitrary bytes: read from a model folder the way the PATTERN page
// reads them, looked up for every pattern number, and shown on the grid.
#include "FuzzCheck.h"
#include "Screens/DevicePatternComponent.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct Page
{
    Page()
    {
        root = uniqueFuzzFolder("/tmp/stompdeck-fuzz-patterns-");
        file = root.getChildFile("KV-20").getChildFile("patterns.json");
        file.getParentDirectory().createDirectory();
        DevicePatternComponent::devicesFolder = root;
        model.devicename = "KV-20";
        page = std::make_unique<DevicePatternComponent>();
        page->device = &model;
    }

    ~Page() { root.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root;
    juce::File file;
    Device model;
    std::unique_ptr<DevicePatternComponent> page;
};

unsigned long long visibleBits(unsigned char steps)
{
    return steps >= 64 ? ~0ull : (1ull << steps) - 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static Page fixture;
    auto& grid = fixture.page->grid;
    const auto json = Device::parseJsonText(juce::MemoryBlock(data, size));

    // Whatever an entry holds, the grid shows its steps within each row's length.
    for (int number = 0; number <= 24; ++number)
    {
        unsigned char steps[8];
        unsigned long long masks[8];
        if (!DevicePatternComponent::findFactoryPattern(json, number, steps, masks))
            continue;
        grid.setPatterns(steps, masks);
        unsigned char shownSteps[8];
        unsigned long long shownMasks[8];
        grid.getPatterns(shownSteps, shownMasks);
        for (int i = 0; i < 8; ++i)
        {
            FUZZ_CHECK(shownSteps[i] == steps[i]);
            FUZZ_CHECK(shownMasks[i] == (masks[i] & visibleBits(steps[i])));
        }
    }

    // From the file: the entry of the current number, or a cleared grid.
    fixture.file.replaceWithData(data, size);
    grid.setPatterns(std::array<unsigned char, 8>{5, 5, 5, 5, 5, 5, 5, 5}.data(),
                     std::array<unsigned long long, 8>{1, 1, 1, 1, 1, 1, 1, 1}.data());
    fixture.page->resetPattern();
    unsigned char steps[8];
    unsigned long long masks[8];
    const bool found =
        DevicePatternComponent::findFactoryPattern(json, fixture.page->getPatternNumber(), steps, masks);
    for (int i = 0; i < 8; ++i)
    {
        FUZZ_CHECK(grid.steps[i] == (found ? steps[i] : 1));
        if (!found)
            FUZZ_CHECK(grid.cells.empty());
    }
    return 0;
}
