#include "Screens/WidgetFactory.h"
#include "Screens/DeviceOptionsItemComponent.h"
#include "Screens/StompdeckButtonComponent.h"
#include "Screens/StompdeckComboBoxComponent.h"
#include "Screens/StompdeckKickComponent.h"
#include "Screens/StompdeckLEDComponent.h"
#include "Screens/StompdeckSliderComponent.h"
#include "Screens/StompdeckSwitchComponent.h"

namespace WidgetFactory
{
namespace
{
using Made = std::shared_ptr<juce::Component>;

// A widget the page listens to.
template <typename Widget> Made heard(Device::Option* option, DeviceOptionsItemComponent& page)
{
    auto made = std::make_shared<Widget>(option);
    made->addListener(&page);
    return made;
}

template <juce::Slider::SliderStyle style>
Made slider(Device::Option* option, DeviceOptionsItemComponent& page)
{
    auto made = std::make_shared<StompdeckSliderComponent>(option, style);
    made->addListener(&page);
    auto* raw = made.get();
    made->onResetToSame = [&page, raw] { page.resend(*raw); };
    return made;
}

// A widget that only shows.
template <typename Widget> Made shown(Device::Option* option, DeviceOptionsItemComponent&)
{
    return std::make_shared<Widget>(option);
}

// Room in a row: no widget of the interface, so the editor passes it by.
Made space(Device::Option*, DeviceOptionsItemComponent&)
{
    return std::make_shared<juce::Component>("space");
}

struct Row
{
    const char* type;
    Made (*make)(Device::Option*, DeviceOptionsItemComponent&);
};

const Row rows[] = {
    {"RotarySlider", slider<juce::Slider::Rotary>}, {"VerticalSlider", slider<juce::Slider::LinearVertical>},
    {"Switch", heard<StompdeckSwitchComponent>},    {"ComboBox", heard<StompdeckComboBoxComponent>},
    {"KickButton", heard<StompdeckKickComponent>},  {"TextButton", heard<StompdeckButtonComponent>},
    {"LED", shown<StompdeckLEDComponent>},          {"Space", space},
};
} // namespace

Made make(Device::Option* option, DeviceOptionsItemComponent& page)
{
    for (const auto& row : rows)
        if (option->type.equalsIgnoreCase(row.type))
            return row.make(option, page);
    return {};
}
} // namespace WidgetFactory
