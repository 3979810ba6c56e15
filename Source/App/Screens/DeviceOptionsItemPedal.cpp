// What the open pedal holds, as the page shows it: the remembered positions, and the moves of the
// pedal itself, a preset's raw values and "Send all", none of which sends anything from here.
#include "Screens/DeviceOptionsItemComponent.h"

#include "Catalogue/OptionValue.h"
#include "Controller/CoreController.h"

void DeviceOptionsItemComponent::showRemembered()
{
    const auto* controller = CoreController::getInstance();
    for (const auto& line : lines)
        for (const auto& component : line.components)
        {
            auto* widget = StompdeckWidget::of(*component);
            if (widget == nullptr ||
                Stompdeck::OptionValue::kindOf(widget->getSetting()) == Stompdeck::OptionValue::Kind::none)
                continue;
            const auto& option = widget->getSetting();
            const auto position = controller->rememberedPosition(option.name);
            if (position && widget->setPositionQuietly(*position))
            {
                widget->showKnown(true);
                if (widget->isChoice())
                    link(option, static_cast<int>(*position));
            }
            else
                widget->showKnown(false);
            // The page opens here: a first edit's undo comes back to it.
            committed[component.get()] = widget->getPosition();
        }
}

bool DeviceOptionsItemComponent::showPosition(const juce::String& optionName, double position)
{
    auto* component = findWidget(optionName);
    auto* widget = component != nullptr ? StompdeckWidget::of(*component) : nullptr;
    if (widget == nullptr || !widget->setPositionQuietly(position))
        return false;
    widget->showKnown(true);
    // Not an edit of the user's: no undo step, but an undo of the next one comes back here.
    committed[component] = widget->getPosition();
    if (widget->isChoice())
        link(widget->getSetting(), static_cast<int>(position));
    return true;
}
