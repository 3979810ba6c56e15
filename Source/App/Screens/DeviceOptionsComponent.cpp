#include "Screens/DeviceOptionsComponent.h"
#include "Catalogue/Profile.h"
#include "Controller/CoreController.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckLookAndFeel.h"

void DeviceOptionsComponent::OptionTitle::paint(juce::Graphics& g)
{
    g.setColour(StompdeckLookAndFeel::divider);
    g.fillRect(0, getHeight() - 2, getWidth(), 2);
    if (device == nullptr)
        return;
    g.setColour(StompdeckLookAndFeel::amber);
    g.setFont(20.0f);
    g.drawText(device->devicename, getLocalBounds(), juce::Justification::centredLeft, true);
}

DeviceOptionsComponent::DeviceOptionsComponent()
{
    // It fills itself, so whatever lies behind it is not painted first.
    setOpaque(true);
    addAndMakeVisible(title);
    addAndMakeVisible(sendAllButton);
    sendAllButton.onClick = [this]
    {
        Stompdeck::DialogBox box;
        box.title = "Send all";
        box.text = juce::String::fromUTF8(sendAllQuestion);
        box.icon = juce::MessageBoxIconType::QuestionIcon;
        box.buttons = {{"Send", 1}, {"Cancel", 0}};
        juce::Component::SafePointer<DeviceOptionsComponent> self(this);
        if (Stompdeck::Dialogs::get().show(box).result == 1 && self != nullptr)
            CoreController::getInstance()->sendAllControls();
    };
}

void DeviceOptionsComponent::showPosition(const juce::String& optionName, double position)
{
    for (auto& page : items)
        if (page->showPosition(optionName, position))
            return;
}

void DeviceOptionsComponent::setDevice(Device* d)
{
    device = d;
    title.device = d;
    title.repaint();
    for (auto& page : items)
        removeChildComponent(page.get());
    items.clear();

    totalHeight = 60;
    if (device != nullptr)
        for (auto* item : device->general)
        {
            auto page = std::make_shared<DeviceOptionsItemComponent>(device, item);
            totalHeight += page->height;
            addAndMakeVisible(page.get());
            items.add(page);
        }
    // Presets and links reach every page, so a lamp on another page follows its control too.
    for (auto& page : items)
    {
        // Command by command in file order, so the pedal gets the values in the file's order.
        page->presetHandler = [this](Profile* profile)
        {
            for (const auto* command : profile->commands)
                for (auto& each : items)
                    each->applyCommand(*command);
        };
        page->exportHandler = [this](Profile* profile)
        {
            profile->firmware = firmware;
            for (auto& each : items)
                each->getParams(profile);
        };
        page->linkHandler = [this](const juce::String& linkName, const juce::Array<int>& codes, int position)
        {
            for (auto& each : items)
                each->linkComponent(linkName, codes, position);
        };
    }
    for (auto& page : items)
        page->showRemembered();
    const int parentHeight = getParentComponent() != nullptr ? getParentComponent()->getHeight() : 0;
    setSize(getWidth(), juce::jmax(totalHeight, parentHeight));
    resized();
}

void DeviceOptionsComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::fillMid);
}

void DeviceOptionsComponent::resized()
{
    const int w = juce::jmax(getWidth() - 40, 0);
    const int top = juce::jmin(getHeight(), 60);
    title.setBounds(20, 0, w, top);
    const int buttonWidth = juce::jmin(w, 100);
    sendAllButton.setBounds(20 + w - buttonWidth, juce::jmax(0, top / 2 - 15), buttonWidth,
                            juce::jmin(top, 30));
    int y = top;
    for (auto& page : items)
    {
        const int h = juce::jmax(juce::jmin(page->height, getHeight() - y), 0);
        page->setBounds(20, y, w, h);
        y += h;
    }
}
