/*
 * Matches an input port against each model's normal name, then its boot-loader name.
 */
#include "Controller/ModelRecognition.h"

#include "Controller/CoreController.h"

namespace Stompdeck
{
RecognisedModel recogniseModel(const CoreController& controller, const juce::MidiDeviceInfo& input,
                               const juce::Array<Device*>& devices)
{
    RecognisedModel found;
    for (auto* device : devices)
    {
        const bool normal = controller.isPortOf(input, device->devicename);
        if (!normal && !controller.isPortOf(input, device->dfuname))
            continue;
        // A port matching both names counts as normal. Without a match, device stays null.
        found = {device, !normal};
    }
    return found;
}
} // namespace Stompdeck
