#include "Screens/MainComponent.h"
#include "Controller/CoreController.h"

MainComponent::MainComponent(int width, int height, juce::Array<Device*>& deviceList) : devices(deviceList)
{
    setSize(width, height);
    CoreController::getInstance()->initialize();
    CoreController::getInstance()->setNoticeReceiver(this);
}

MainComponent::~MainComponent()
{
    // Nothing may reach this component once it is gone.
    CoreController::getInstance()->setNoticeReceiver(nullptr);
}

void MainComponent::firmwareVersionResponse(const juce::String&) {}

void MainComponent::midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>&,
                                                   const juce::Array<juce::MidiDeviceInfo>&, const bool&)
{
}

void MainComponent::firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus&) {}

void MainComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(23, 23, 23));
}
