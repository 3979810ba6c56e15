#pragma once

// Editors built from small descriptions, driven on the real controller with a simulated pedal.
#include "Screens/DeviceOptionsComponent.h"
#include "Screens/StompdeckComboBoxComponent.h"
#include "Screens/StompdeckLEDComponent.h"
#include "Screens/StompdeckSliderComponent.h"
#include "Screens/StompdeckSwitchComponent.h"
#include "Support/ControllerFixture.h"
#include "Support/ScriptedDialogs.h"

#include <utility>
#include <vector>

namespace OptionsTesting
{
using ControlChanges = std::vector<std::pair<int, int>>;

// A model named KV-20 (the simulated pedal's name) with the given pages, each a JSON array of
// lines, each line a JSON array of options.
inline std::unique_ptr<Device> describe(const juce::StringArray& pages, const juce::String& extra = {})
{
    juce::String json = R"({"devicename":"KV-20",)" + extra + R"("general":[)";
    for (int p = 0; p < pages.size(); ++p)
        json << (p > 0 ? "," : "") << R"({"name":"PAGE)" << p << R"(","height":200,"lines":[)" << pages[p]
             << "]}";
    json << "]}";
    const auto text = json.toStdString();
    auto parsed = Device::parseJsonText(juce::MemoryBlock(text.data(), text.size()));
    juce::File folder;
    return std::unique_ptr<Device>(Device::parse(parsed, folder));
}

// One line of the given options.
inline juce::String line(const juce::String& options, int height = 190)
{
    return R"({"height":)" + juce::String(height) + R"(,"options":[)" + options + "]}";
}

template <typename Widget> Widget* widgetOf(const DeviceOptionsItemComponent& page, const juce::String& name)
{
    return dynamic_cast<Widget*>(page.findWidget(name));
}

template <typename Widget> Widget* widgetOf(const DeviceOptionsComponent& editor, const juce::String& name)
{
    for (const auto& page : editor.items)
        if (auto* widget = widgetOf<Widget>(*page, name))
            return widget;
    return nullptr;
}
// Not used by any description the tests open.
constexpr int markerController = 119;

inline bool isMarker(const juce::MidiMessage& message)
{
    return message.isController() && message.getControllerNumber() == markerController;
}

// The control changes the pedal received from index from on, once everything already queued on
// the message thread (asynchronous widget notifications) has run and reached it: a marker control
// change posted behind them arrives last.
inline ControlChanges sentSince(const SimulatedPedal& pedal, int from)
{
    const auto markers = [&pedal]
    {
        int count = 0;
        for (const auto& message : pedal.getReceived())
            count += isMarker(message) ? 1 : 0;
        return count;
    };
    const int before = markers();
    juce::MessageManager::callAsync(
        [] { CoreController::getInstance()->setControlChangeParameter({markerController}, 0); });
    EXPECT_TRUE(pumpUntil([&] { return markers() > before; }));
    ControlChanges changes;
    const auto received = pedal.getReceived();
    for (int i = from; i < received.size(); ++i)
        if (received[i].isController() && !isMarker(received[i]))
            changes.emplace_back(received[i].getControllerNumber(), received[i].getControllerValue());
    return changes;
}
// Clicks as the user does and returns once every listener of the click has run.
inline void clickAndWait(juce::Button& button)
{
    bool clicked = false;
    button.onClick = [&clicked] { clicked = true; };
    button.triggerClick();
    EXPECT_TRUE(pumpUntil([&clicked] { return clicked; }));
    button.onClick = nullptr;
}
} // namespace OptionsTesting

// The real controller connected to a simulated KV-20, scripted dialogs, and a way to read exactly
// the control changes the pedal received.
class DeviceOptionsFixture : public ControllerFixture
{
protected:
    ScriptedDialogs dialogs;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        plugPedal();
        ASSERT_TRUE(choose(options.deviceName));
    }

    int mark() const { return pedal->getReceived().size(); }
    OptionsTesting::ControlChanges sentSince(int from) { return OptionsTesting::sentSince(*pedal, from); }
};
