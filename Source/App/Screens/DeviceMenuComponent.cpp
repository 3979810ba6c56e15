/*
 * Builds the image buttons of the tab column and reports clicks by button name through onSelect.
 * The three page tabs form a radio group, while BACK is a plain button outside it. resetMenu
 * chooses which tabs a pedal gets and which one is selected, without calling onSelect, so the
 * caller shows the matching page itself.
 */
#include "Screens/DeviceMenuComponent.h"
#include "Style/StompdeckLookAndFeel.h"

#include <BinaryData.h>

DeviceMenuComponent::DeviceMenuComponent()
{
    initialButton(&general, BinaryData::GeneralButton_png, BinaryData::GeneralButton_pngSize,
                  BinaryData::ClickedGeneralButton_png, BinaryData::ClickedGeneralButton_pngSize);
    initialButton(&pattern, BinaryData::PatternButton_png, BinaryData::PatternButton_pngSize,
                  BinaryData::ClickedPatternButton_png, BinaryData::ClickedPatternButton_pngSize);
    initialButton(&update, BinaryData::UpdateButton_png, BinaryData::UpdateButton_pngSize,
                  BinaryData::ClickedUpdateButton_png, BinaryData::ClickedUpdateButton_pngSize);
    initialButton(&back, BinaryData::BackButton_png, BinaryData::BackButton_pngSize,
                  BinaryData::ClickedBackButton_png, BinaryData::ClickedBackButton_pngSize);

    for (auto* tab : {&general, &pattern, &update})
    {
        tab->setClickingTogglesState(true);
        tab->setRadioGroupId(radioGroup);
    }
    general.setToggleState(true, juce::dontSendNotification);

    for (auto* button : {&general, &pattern, &update, &back})
    {
        button->addListener(this);
        addChildComponent(button);
    }
    general.setVisible(true);
    back.setVisible(true);
}

DeviceMenuComponent::~DeviceMenuComponent()
{
    for (auto* button : {&general, &pattern, &update, &back})
        button->removeListener(this);
}

void DeviceMenuComponent::initialButton(juce::ImageButton* button, const char* normalImageData,
                                        int normalImageSize, const char* selectedImageData,
                                        int selectedImageSize)
{
    // The image cache hands back an already decoded picture when the same data is asked for again.
    const auto normal = juce::ImageCache::getFromMemory(normalImageData, normalImageSize);
    const auto selected = juce::ImageCache::getFromMemory(selectedImageData, selectedImageSize);
    const juce::Colour none = juce::Colours::transparentBlack;
    // The selected picture serves for both the hover and the pressed state. An image button also
    // draws its pressed picture while toggled on, which is how the current tab is marked.
    button->setImages(false, true, false, normal, 1.0f, none, selected, 1.0f, none, selected, 1.0f, none);
}

void DeviceMenuComponent::resetMenu(bool updateMode, bool showPattern, bool showUpdate)
{
    // A pedal in its boot loader can only be updated: the other pages are not offered at all.
    general.setVisible(!updateMode);
    pattern.setVisible(showPattern && !updateMode);
    // Update mode shows UPDATE even when showUpdate is false, since otherwise no page tab would be
    // left.
    update.setVisible(showUpdate || updateMode);
    if (updateMode)
        update.setToggleState(true, juce::dontSendNotification);
    else
        general.setToggleState(true, juce::dontSendNotification);
    // The set of visible buttons may have changed while the size has not, so the layout is
    // repeated by hand.
    resized();
}

void DeviceMenuComponent::buttonClicked(juce::Button* button)
{
    // BACK selects GENERAL again, in step with the page that DeviceComponent::leave shows. No
    // notification is sent, so onSelect hears BACK and not GENERAL as well.
    if (button == &back)
        general.setToggleState(true, juce::dontSendNotification);
    if (onSelect)
        onSelect(button->getName());
}

void DeviceMenuComponent::paint(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(StompdeckLookAndFeel::menuLeft, 0.0f, 0.0f,
                                           StompdeckLookAndFeel::menuRight, static_cast<float>(getWidth()),
                                           0.0f, false));
    g.fillAll();
}

void DeviceMenuComponent::resized()
{
    // Hidden buttons are left out, so they leave no gap. Three visible buttons take 480 of a
    // column 550 high, and the other 70 are spread around them.
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceAround;
    box.alignItems = juce::FlexBox::AlignItems::center;
    for (auto* button : {&general, &pattern, &update, &back})
        if (button->isVisible())
            box.items.add(juce::FlexItem(*button).withWidth(buttonWidth).withHeight(buttonHeight));
    box.performLayout(getLocalBounds());
}
