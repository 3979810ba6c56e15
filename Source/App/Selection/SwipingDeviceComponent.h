#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Controller/PedalLineup.h"

#include <map>

// The carousel's picture area: one model sliding to the next, or a row of tiles, one per
// recognised pedal, of which exactly one is selected. The arrow keys move the selection (and the
// keyboard) from tile to tile.
class SwipingDeviceComponent : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    class SelectorItem : public juce::Button
    {
    public:
        SelectorItem(const juce::String& deviceName, const juce::Image& picture,
                     const juce::String& label = {});
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
        void buttonStateChanged() override { repaint(); }

        const juce::String deviceName;
        const juce::Image picture;
        // What tells it from a twin of its model (its USB location or port, its version); drawn
        // under the name.
        const juce::String label;
    };

    SwipingDeviceComponent();
    ~SwipingDeviceComponent() override;

    // Shows device at once, or slides it in from the right.
    void switchDevice(Device* device, bool animate);
    // One tile per entry (input port identifier to description); an empty map clears them.
    void showSelector(juce::HashMap<juce::String, Device*>& recognised);
    // The tiles in this order, with the tile of input port chosen selected (the first when it is
    // not among them).
    void showTiles(const juce::Array<PedalLineup::Tile>& tiles, const juce::String& chosen);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // Horizontal offset of the shown model at a frame of the slide, for a width w.
    static int slideOffset(int frame, int w);

    int frame = 0;
    Device* shownDevice = nullptr;
    Device* incomingDevice = nullptr;
    juce::String selectedIdentifier;
    juce::Array<std::shared_ptr<SelectorItem>> selectorItems;

    static constexpr int ticksPerSecond = 60;
    static constexpr int slideTicks = 60;
    static constexpr int tileRadioGroup = 9876;

private:
    // Pictures scaled once to the size they are drawn at: a slide then only copies pixels.
    std::map<const Device*, juce::Image> scaledPictures;
    juce::Rectangle<int> scaledFor;

    void drawModel(juce::Graphics& g, Device& device, int dx);
    const juce::Image& scaledPicture(const Device& device, juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwipingDeviceComponent)
};
