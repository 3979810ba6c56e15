/*
 * Shows the pedal's firmware version and, beside it, a badge when the cloud's latest version is
 * not newer. The owner sets cloudFamily and cloudModel first, then calls setFirmwareVersion, and
 * calls it again once the cloud has answered. The badge's visibility then decides the layout.
 */
#include "Screens/DeviceFooterComponent.h"
#include "Catalogue/StompdeckConstants.h"
#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"
#include "Style/StompdeckLookAndFeel.h"

DeviceFooterComponent::DeviceFooterComponent()
{
    version.setColour(juce::Label::textColourId, StompdeckLookAndFeel::footerText);
    version.setJustificationType(juce::Justification::centred);
    uptodate.setColour(juce::Label::textColourId, StompdeckLookAndFeel::amber);
    uptodate.setColour(juce::Label::backgroundColourId, StompdeckLookAndFeel::fillLight);
    uptodate.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(version);
    addChildComponent(uptodate);
}

void DeviceFooterComponent::setFirmwareVersion(const juce::String& text)
{
    currentVersion = text;
    version.setText("Firmware Version " + text, juce::dontSendNotification);

    // Only the service's answer for this model can say the pedal is up to date; before it, or
    // offline, the footer says nothing.
    bool upToDate = false;
    auto* cloud = CoreController::getInstance()->cloud();
    if (cloud != nullptr && cloud->hasAnswerFor(cloudFamily, cloudModel))
    {
        auto latest = cloud->getlatestVersion();
        // An empty version on either side hides the badge. A pedal running something newer than
        // the service offers still counts as up to date.
        upToDate = currentVersion.isNotEmpty() && latest.isNotEmpty() && !isLatestVersionThanCurrent(latest);
    }
    uptodate.setVisible(upToDate);
    // Changing the badge's visibility does not lay out this component, so it is done here. In a
    // footer 800 wide the version label starts at x 320 alone, and at 275 with the badge.
    resized();
}

bool DeviceFooterComponent::isLatestVersionThanCurrent(juce::String& latest)
{
    return Stompdeck::isNewerVersion(juce::StringArray::fromTokens(currentVersion, ".", ""),
                                     juce::StringArray::fromTokens(latest, ".", ""));
}

void DeviceFooterComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void DeviceFooterComponent::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.justifyContent = juce::FlexBox::JustifyContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.items.add(juce::FlexItem(version).withWidth(160).withHeight(36));
    if (uptodate.isVisible())
        box.items.add(juce::FlexItem(uptodate).withWidth(90).withHeight(36));
    box.performLayout(getLocalBounds());
}
