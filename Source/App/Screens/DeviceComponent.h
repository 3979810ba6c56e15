#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Catalogue/StompdeckConstants.h"
#include "Screens/DeviceFooterComponent.h"
#include "Screens/DeviceGeneralComponent.h"
#include "Screens/DeviceMenuComponent.h"
#include "Screens/DevicePatternComponent.h"
#include "Screens/DeviceUpdateComponent.h"

class CorvantaCloud;

// The page of one open pedal: tabs at the left, the footer, and one of three pages. GENERAL and
// PATTERN each keep an undo history for as long as the pedal's page is open: Ctrl+Z undoes,
// Ctrl+Shift+Z and Ctrl+Y redo, on the page shown. Escape never leaves the page.
class DeviceComponent : public juce::Component,
                        public juce::ChangeListener,
                        private juce::FocusChangeListener,
                        private juce::KeyListener
{
public:
    DeviceComponent();
    ~DeviceComponent() override;

    void setDevice(Device* device, bool updateMode);
    void setFirmwareVersion(const juce::String& version);
    // Shows the UPDATE page with a firmware file opened from outside offered on it.
    void offerFirmwareFile(const juce::File& file);
    void setPattern(const Stompdeck::PatterAnimationData& data);
    // What leaving the page takes, whichever way it is left: the grid cleared, GENERAL shown, the
    // cloud client no longer heard and the version forgotten.
    void leave();

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Undoes (back) or redoes one step of the page shown. Nothing happens without a step, and
    // on GENERAL while the pedal is not connected: nothing is sent and the history stays.
    void stepHistory(bool back);
    // The history of the page shown; null on UPDATE.
    juce::UndoManager* shownHistory();

    juce::UndoManager patternHistory;

    Device* device = nullptr;
    juce::String firmwareVersion;
    DeviceFooterComponent footer;
    DeviceMenuComponent menu;
    DeviceGeneralComponent general;
    DeviceUpdateComponent update;
    DevicePatternComponent pattern;
    std::function<void()> onBack;

    static constexpr int footerHeight = 50;
    static constexpr int menuWidth = 160;

private:
    void menuSelected(const juce::String& name);
    void showPage(juce::Component& page);
    void startCloudLookUp();
    // The window itself holding the keyboard (it took it as it was activated) hands it to the page.
    void globalFocusChanged(juce::Component* focused) override;
    // Keys that nothing inside the window used, wherever the focus is (even on the window itself).
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    juce::Component::SafePointer<juce::Component> window;
    void cloudDownloadDone();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceComponent)
};
