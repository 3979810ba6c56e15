#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Catalogue/Profile.h"
#include "Screens/ControlEdit.h"
#include "Screens/StompdeckWidget.h"

#include <functional>
#include <map>

// One page of the parameter editor: the item's name at the left and its rows of controls. Moving a
// control sends the mapped value to the pedal, drives a linked lamp and runs the control's event.
// Each user action that moves a setting (a whole drag, a typed value, a key, a click, a preset's
// command) is reported once through onEdit, with the positions before and after.
class DeviceOptionsItemComponent : public juce::Component,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener
{
public:
    struct Line
    {
        int height = 0;
        juce::Array<int> widths;
        juce::Array<int> heights;
        juce::Array<std::shared_ptr<juce::Component>> components;
    };

    DeviceOptionsItemComponent(Device* device, Device::Item* item);

    // The widget for one option (WidgetFactory's table); none for a type without a widget.
    std::shared_ptr<juce::Component> generateComponent(Device::Option* option);

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;

    // Sets the first widget named name (if it is a lamp) to the code at position.
    void linkComponent(const juce::String& name, const juce::Array<int>& codes, int position);
    // Runs the event of the widget's option: "preset", "import" or "export".
    void dealEvent(juce::Component* widget);

    // Applies a preset to this page's widgets, each command in file order.
    void preset(Profile* profile);
    // Sets the first widget named by the command and sends its value, changed or not.
    void applyCommand(const Profile::Command& command);
    // Appends this page's slider, switch and list values to a preset.
    void getParams(Profile* profile);

    // A setting's position (StompdeckWidget::getPosition); NaN for a widget that is no setting of
    // the pedal.
    static double positionOf(const juce::Component& widget);
    // Puts a setting of this page at position quietly, then sends it and drives its lamp, as the
    // user's edit did; reports no edit. A list put at -1 shows nothing chosen and sends nothing.
    void restore(juce::Component& widget, double position);
    // Sends the widget's state again as the user's edit did (a double-click that sets the value a
    // slider has); reports no edit.
    void resend(juce::Component& widget);
    // This page's settings, in row order.
    juce::Array<juce::Component*> settings() const;

    // The first widget of this page with that name, in row order, without regard to letter case.
    juce::Component* findWidget(const juce::String& widgetName) const;

    // What the open pedal holds, shown without sending (DeviceOptionsItemPedal.cpp): every control
    // of this page at its remembered position, or shown unknown when it has none; one control
    // moved (false when this page has none of that name), with its lamp.
    void showRemembered();
    bool showPosition(const juce::String& optionName, double position);

    void paint(juce::Graphics& g) override;
    void resized() override;

    int height = 0;
    juce::String name;
    Device* device = nullptr;
    Device::Item* item = nullptr;
    std::vector<Line> lines;

    // Set by the editor so that presets and links reach every page; unset, the page acts alone.
    std::function<void(Profile*)> presetHandler;
    std::function<void(const juce::String&, const juce::Array<int>&, int)> linkHandler;
    std::function<void(Profile*)> exportHandler;
    // Hears each finished edit of a setting; unset, edits are not kept.
    std::function<void(const ControlEdit::Change&)> onEdit;
    // Hears the name of a preset once it is applied (chosen or imported) or saved (exported).
    std::function<void(const juce::String&)> onPresetNamed;

    static const juce::String chooserTitle;
    static const juce::String chooserPattern;

private:
    void send(const Device::Option& option, double position);
    void link(const Device::Option& option, int position);
    // False (after a box) for a preset of another model.
    bool applyPreset(Profile* profile);
    // Sends the widget's state as its option maps it, shows it known, and drives its lamp.
    void sendState(StompdeckWidget& widget);
    void changed(juce::Component& widget);
    // Reports the widget's move since its last reported position, if it moved.
    void commit(juce::Component& widget);
    // Puts the captions of each row on one line.
    void alignCaptions(const Line& line);

    // The last reported position of each setting.
    std::map<const juce::Component*, double> committed;
    // Nested drag notifications of the slider being dragged (a double-click inside a press).
    int dragDepth = 0;
    void choosePreset(StompdeckWidget& list);
    void importPreset();
    // The preset in the file, or null after the import error box and a log line saying why.
    Profile* loadOrReport(juce::File& file);
    void named(const juce::String& presetName);
    void exportPreset();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceOptionsItemComponent)
};
