#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Selection/SwipingDeviceComponent.h"
#include "Selection/SwipingFootComponent.h"
#include "Selection/SwipingIndicatorComponent.h"

// The selection screen: the supported models in rotation, or the recognised pedals as tiles with
// "Get Started".
class SwipingComponent : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    explicit SwipingComponent(juce::Array<Device*>* devices);
    ~SwipingComponent() override;

    void connectedDevice(juce::HashMap<juce::String, Device*>& recognised,
                         juce::HashMap<juce::String, juce::String>& unrecognised);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;

    int currentPage = 0;
    int rotationInterval = 5000;
    juce::Array<Device*>* devices;
    juce::HashMap<juce::String, Device*> detectedDevices{101};
    juce::TextButton getStartedButton{"Get Started", "Get Started"};
    std::function<void(Device*, const juce::String&)> onDeviceSelected;

    // One line above the pictures (what an unplug cost), until the next is shown; empty hides it.
    void showNote(const juce::String& text);
    const juce::Label& getNote() const { return note; }

    SwipingFootComponent& getFoot() { return *footComponent; }
    SwipingIndicatorComponent& getIndicator() { return *indicatorComponent; }
    SwipingDeviceComponent& getDeviceArea() { return *deviceComponent; }

private:
    std::unique_ptr<juce::ColourGradient> background;
    // The gradient drawn once per size: a slide repaints it behind the picture sixty times a second.
    juce::Image backgroundImage;
    std::unique_ptr<SwipingFootComponent> footComponent;
    std::unique_ptr<SwipingIndicatorComponent> indicatorComponent;
    std::unique_ptr<SwipingDeviceComponent> deviceComponent;
    // Why MIDI cannot be used, shown while no pedal is connected; empty when it can.
    juce::String midiUnavailable;
    juce::Label note{"note"};
    // The tiles' order and the chosen one, kept across port changes.
    PedalLineup lineup;

    int modelCount() const { return devices != nullptr ? devices->size() : 0; }
    void startRotation();
    void pageChanged(int index);
    void footChoice(const juce::String& identifier, const juce::String& model);
    void buildBackground();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwipingComponent)
};
