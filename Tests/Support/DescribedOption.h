#pragma once

#include "Catalogue/Device.h"
#include "Style/StompdeckLookAndFeel.h"

#include <memory>

// One option read from a small description, the way the application reads config.json: the JSON
// of one option goes in, the parsed option comes out (null when the text is not valid).
struct DescribedOption
{
    std::unique_ptr<Device> device;
    Device::Option* option = nullptr;
};

DescribedOption describeOption(const juce::String& optionJson);

// The application's look as the default, and so its fonts, for the life of the object.
class DefaultStompdeckLook
{
public:
    DefaultStompdeckLook();
    ~DefaultStompdeckLook();

    StompdeckLookAndFeel lookAndFeel;
};
