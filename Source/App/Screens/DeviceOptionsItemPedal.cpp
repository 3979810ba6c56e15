// What the open pedal holds, as the page shows it: the remembered positions, and the moves of the
// pedal itself, a preset's raw values and "Send all", none of which sends anything from here.
#include "Screens/DeviceOptionsItemComponent.h"

#include "Catalogue/OptionValue.h"
#include "Controller/CoreController.h"
#include "Style/StompdeckLookAndFeel.h"

namespace
{
// Sets the widget without a notification, so that nothing is sent; true for a settable widget.
bool setQuietly(juce::Component& widget, double position)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&widget))
        slider->setValue(position, juce::dontSendNotification);
    else if (auto* button = dynamic_cast<juce::Button*>(&widget))
        button->setToggleState(position == 1.0, juce::dontSendNotification);
    else if (auto* list = dynamic_cast<juce::ComboBox*>(&widget))
        list->setSelectedItemIndex(static_cast<int>(position), juce::dontSendNotification);
    else
        return false;
    return true;
}
} // namespace

void DeviceOptionsItemComponent::showKnown(juce::Component& widget, bool known)
{
    if (StompdeckLookAndFeel::isValueUnknown(widget) == !known)
        return;
    widget.getProperties().set(StompdeckLookAndFeel::valueUnknownProperty, !known);
    if (auto* slider = dynamic_cast<juce::Slider*>(&widget))
        slider->updateText();
    else if (auto* list = dynamic_cast<juce::ComboBox*>(&widget); list != nullptr && !known)
    {
        list->setSelectedId(0, juce::dontSendNotification);
        list->setTextWhenNothingSelected(StompdeckLookAndFeel::unknownValueText());
    }
    widget.repaint();
}

void DeviceOptionsItemComponent::showRemembered()
{
    const auto* controller = CoreController::getInstance();
    for (const auto& line : lines)
        for (const auto& widget : line.components)
        {
            const auto* option = findOption(widget->getName());
            if (option == nullptr ||
                Stompdeck::OptionValue::kindOf(*option) == Stompdeck::OptionValue::Kind::none)
                continue;
            const auto position = controller->rememberedPosition(option->name);
            if (position && setQuietly(*widget, *position))
            {
                showKnown(*widget, true);
                if (dynamic_cast<juce::Slider*>(widget.get()) == nullptr)
                    link(*option, static_cast<int>(*position));
            }
            else
                showKnown(*widget, false);
            // The page opens here: a first edit's undo comes back to it.
            committed[widget.get()] = positionOf(*widget);
        }
}

bool DeviceOptionsItemComponent::showPosition(const juce::String& optionName, double position)
{
    auto* widget = findWidget(optionName);
    const auto* option = widget != nullptr ? findOption(widget->getName()) : nullptr;
    if (option == nullptr || !setQuietly(*widget, position))
        return false;
    showKnown(*widget, true);
    // Not an edit of the user's: no undo step, but an undo of the next one comes back here.
    committed[widget] = positionOf(*widget);
    if (dynamic_cast<juce::Slider*>(widget) == nullptr)
        link(*option, static_cast<int>(position));
    return true;
}
