/*
 * Wraps one option's JSON in the smallest description that can hold it, parses that as a device
 * and picks the option out again. It also installs the application's look as the default for a
 * limited time.
 */
#include "Support/DescribedOption.h"
#include "Catalogue/JsonReader.h"

DescribedOption describeOption(const juce::String& optionJson)
{
    auto json =
        Stompdeck::Json::parse(R"({"general":[{"name":"PAGE","lines":[{"options":[)" + optionJson + "]}]}]}");
    juce::File folder;
    DescribedOption d;
    d.device.reset(Device::parse(json, folder));
    // Each level is checked before it is indexed, so text that yields no option leaves the pointer
    // null.
    if (d.device != nullptr && !d.device->general.isEmpty() && !d.device->general[0]->lines.isEmpty() &&
        !d.device->general[0]->lines[0]->options.isEmpty())
        d.option = d.device->general[0]->lines[0]->options[0];
    return d;
}

DefaultStompdeckLook::DefaultStompdeckLook()
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    // Typefaces cached under the previous look would otherwise stay in use.
    juce::Typeface::clearTypefaceCache();
}

DefaultStompdeckLook::~DefaultStompdeckLook()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    juce::Typeface::clearTypefaceCache();
}
