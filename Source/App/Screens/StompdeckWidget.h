#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

// What every parameter widget shares: the description option it shows, where its caption sits,
// its focus ring and its tooltip. The option is not owned; descriptions outlive the screens.
class StompdeckWidget
{
public:
    explicit StompdeckWidget(Device::Option* option);
    virtual ~StompdeckWidget() = default;

    Device::Option* getOption() const { return option; }

    // The caption a widget shows: the alias, or the name when there is no alias.
    static juce::String captionOf(const Device::Option& option);

    // The top of the caption in the widget when no row places it; negative for a widget without
    // one.
    virtual float naturalCaptionTop() const { return -1.0f; }
    // Set by the page so that the captions of one row share one line; negative: the natural place.
    void setCaptionTop(float top) { captionTop = top; }
    float getCaptionTop() const { return captionTop >= 0.0f ? captionTop : naturalCaptionTop(); }

    // "LEVEL: 64 dB (0 to 127)": the caption, the value as shown with the option's unit, and what
    // it can be.
    static juce::String describe(const Device::Option& option, const juce::String& shown,
                                 const juce::String& range);

protected:
    // Component name = option name (how the editor finds the option), title = caption.
    void identify(juce::Component& widget) const;

    Device::Option* const option;

private:
    float captionTop = -1.0f;

    JUCE_DECLARE_NON_COPYABLE(StompdeckWidget)
};
