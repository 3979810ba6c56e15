#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Controller/IInvokeNoticeFromBLL.h"

class SwipingComponent;
class DeviceComponent;
class UpdateFirmwareWindow;

// The window's content: the selection screen or the device page, and the answer to every notice
// of the controller.
class MainComponent : public juce::Component, public IInvokeNoticeFromBLL
{
public:
    MainComponent(int width, int height, juce::Array<Device*>& devices);
    ~MainComponent() override;

    void resized() override;

    Stompdeck::DeviceConfigParams convertToDeviceParams(Device* device);

    void firmwareVersionResponse(const juce::String& version) override;
    void midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                        const juce::Array<juce::MidiDeviceInfo>& outputs,
                                        const bool& devicesAvailable) override;
    void midiDeviceOpenResult(const bool& opened) override;
    void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) override;
    void writePatternDeviceReply(std::uint8_t status) override;
    void readPatternDeviceReply(std::uint8_t status, const Stompdeck::PatterAnimationData& data) override;
    void controlMovedOnPedal(const juce::String& optionName, double position) override;

    juce::HashMap<juce::String, Device*> recognisedDevices{101};
    juce::HashMap<juce::String, juce::String> outputIdentifiers{101};
    juce::HashMap<juce::String, bool> bootLoaderPorts{101};
    juce::HashMap<juce::String, juce::String> unrecognisedDevices{101};
    juce::Array<Device*>* devices;
    Device* currentDevice = nullptr;
    juce::String currentIdentifier;

    SwipingComponent& getSwiping() { return *swipingComponent; }
    DeviceComponent& getDevicePage() { return *deviceComponent; }
    // Whether the firmware progress window is up (its thread runs while it shows).
    bool isProgressWindowRunning() const;
    UpdateFirmwareWindow* getUpdateFirmwareWindow() const { return updateFirmwareWindow.get(); }
    // A request to quit (the close button, SIGTERM, SIGINT): during an update that has written
    // firmware the user is asked as for Cancel; quit runs once it may go ahead.
    void requestQuit(std::function<void()> quit);
    // Ends a running update before the application goes: nothing is sent after this.
    static void stopUpdateForQuit();

    // A firmware file opened with the application: the first pedal of a model it is for that is
    // plugged in (or already is) opens on its UPDATE page with the file offered there; the update
    // starts only on the user's click. A file for no known model is refused with a box that says so.
    void openFirmwareFile(const juce::File& file);
    juce::File getWaitingFirmwareFile() const { return waitingFirmware; }

private:
    std::unique_ptr<SwipingComponent> swipingComponent;
    std::unique_ptr<DeviceComponent> deviceComponent;
    std::shared_ptr<UpdateFirmwareWindow> updateFirmwareWindow;
    // Shows the controls' tooltips (name, value, range) inside the window.
    juce::TooltipWindow tooltips{this};
    bool askingToQuit = false;
    juce::File waitingFirmware;
    juce::Array<Device*> waitingFirmwareModels;
    // Opens the first plugged-in pedal of a model the waiting file is for; true when its page opened.
    bool offerWaitingFirmware();
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    void configureSwipingImageComponent();
    void configureDeviceComponent();
    void deviceChosen(Device* device, const juce::String& identifier);
    void backToCarousel();
    void updateFinished(bool succeeded);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
