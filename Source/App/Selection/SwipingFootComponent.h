/*
 * Declares a footer that holds its own copies of the names it offers and reports the choice
 * through a callback, so it does not need the list of models afterwards.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

// The carousel's black footer: "About", the status message, and the choice of a model for a
// port that no description recognised.
class SwipingFootComponent : public juce::Component, public juce::Button::Listener
{
public:
    SwipingFootComponent();
    ~SwipingFootComponent() override;

    void updateSupportDevices(juce::Array<Device*>* devices);
    void setMessage(const juce::String& text);
    void setUnrecognizeDevices(juce::HashMap<juce::String, juce::String>& unrecognized);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::String message;
    juce::StringArray unrecognizedNames;
    // Index for index with unrecognizedNames: the same position is the same port.
    juce::StringArray unrecognizedIdentifiers;
    juce::StringArray supportDevices;
    std::function<void(const juce::String& identifier, const juce::String& model)> onSelectUnrecognizedDevice;

private:
    juce::TextButton unrecognizedButton{"Unrecognized devices", "Unrecognized devices"};
    juce::TextButton aboutButton{"About", "About"};

    void showSelectBox();

    // Lets the dialog's answer notice that the footer was destroyed while the dialog was open.
    JUCE_DECLARE_WEAK_REFERENCEABLE(SwipingFootComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwipingFootComponent)
};
