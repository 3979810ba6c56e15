#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

// What every parameter widget shares: the description option it shows. The option is not owned;
// descriptions outlive the screens.
class StompdeckWidget
{
public:
    explicit StompdeckWidget(Device::Option* option);
    virtual ~StompdeckWidget() = default;

    Device::Option* getOption() const { return option; }

    // The caption a widget shows: the alias, or the name when there is no alias.
    static juce::String captionOf(const Device::Option& option);

protected:
    // Component name = option name (how the editor finds the option), title = caption.
    void identify(juce::Component& widget) const;

    Device::Option* const option;

private:
    JUCE_DECLARE_NON_COPYABLE(StompdeckWidget)
};
