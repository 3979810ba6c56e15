#pragma once

#include <gtest/gtest.h>

#include "Catalogue/Device.h"
#include "Controller/CoreController.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Screens/DeviceComponent.h"
#include "Screens/MainComponent.h"
#include "Selection/SwipingComponent.h"
#include "Style/StompdeckLookAndFeel.h"
#include "Support/MessageLoop.h"
#include "Support/ScriptedDialogs.h"

// The real main component in a real window, on the virtual MIDI system, with the shipped models,
// simulated pedals and scripted dialogs.
class ScreenFixture : public ::testing::Test
{
protected:
    VirtualMidiPlatform platform;
    ScriptedDialogs dialogs;
    juce::OwnedArray<Device> models;
    juce::Array<Device*> devices;
    StompdeckLookAndFeel lookAndFeel;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* main = nullptr;
    std::vector<std::unique_ptr<VirtualPedalPorts>> pedalPorts;
    std::vector<std::unique_ptr<SimulatedPedal>> pedals;

    static constexpr int width = 1440;
    static constexpr int height = 846;

    void SetUp() override;
    void TearDown() override;

    // Loads the shipped models, or the models of folder, and opens the window.
    void open(const juce::File& folder = {});
    Device* model(const juce::String& name) const;
    // A simulated pedal of that model, plugged in under portName (its own name when empty); tweak
    // may change its options before it starts.
    SimulatedPedal& plug(const juce::String& modelName, const juce::String& portName = {},
                         const std::function<void(SimulatedPedal::Options&)>& tweak = {});
    // The image every pedal, plugged or to come, expects to boot from.
    void expectImage(const juce::MemoryBlock& image);
    juce::MemoryBlock pedalImage;

    SwipingComponent& carousel() { return main->getSwiping(); }
    DeviceComponent& page() { return main->getDevicePage(); }
    bool onDevicePage() { return page().isVisible() && !carousel().isVisible(); }
    bool onCarousel() { return carousel().isVisible() && !page().isVisible(); }
    int tileCount() { return carousel().getDeviceArea().selectorItems.size(); }
    // Waits for the one tile, clicks "Get Started" and tells whether the pedal's page is open.
    bool openDevicePage();

    // Clicks a button as a user would (the click is handled before this returns).
    static void click(juce::Button& button);
};

// The first component below root with this name, or null.
juce::Component* findByName(juce::Component& root, const juce::String& name);
