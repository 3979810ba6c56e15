#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

#include <optional>

// What every parameter widget shares: the description option it shows, its value as the editor
// reads and sets it, where its caption sits, its focus ring and its tooltip. The editor works
// through this interface only, never through a widget's class. The option is not owned;
// descriptions outlive the screens.
class StompdeckWidget
{
public:
    StompdeckWidget(juce::Component& self, Device::Option* option);
    virtual ~StompdeckWidget() = default;

    // The widget a page's component is; null for one that is no widget (a space).
    static StompdeckWidget* of(juce::Component& component);
    static const StompdeckWidget* of(const juce::Component& component);

    Device::Option* getOption() const { return option; }
    // The option it is set, sent and kept as (OptionValue::settingOf), which the page gives it;
    // its own until then.
    const Device::Option& getSetting() const { return *setting; }
    void setSetting(const Device::Option& s) { setting = &s; }
    juce::Component& getComponent() const { return self; }

    // Where it stands as a setting of the pedal: a slider's value, a switch's or a foot-switch's
    // 0 or 1, a list's entry (-1: none chosen). NaN for a widget that is no setting (a lamp, a push
    // button, a list of presets).
    virtual double getPosition() const;
    // Shows position without telling its listeners, so that nothing is sent: a button is on at 1
    // and off otherwise, a list below 0 shows nothing chosen. False when it shows no position
    // after it (a lamp; a list put below 0).
    virtual bool setPositionQuietly(double position);
    // The position its state sends with the option's controls: the position above, a push
    // button's 0, a list of presets' entry; none for a widget that sends nothing (a lamp).
    virtual std::optional<double> getSentPosition() const { return std::nullopt; }
    // A preset's value as the position it puts the widget at (a list: its nearest entry).
    virtual double presetPosition(double value) const { return value; }
    // Whether presets hold it and set it: every setting but a foot-switch.
    virtual bool isInPresets() const;
    // A choice's position is an index (a lamp linked to its option follows it; below 0: none
    // chosen); a slider's is a value, which neither names a lamp's colour nor is ever none.
    virtual bool isChoice() const { return true; }
    // A lamp takes the colour a linked control's position names; any other widget ignores it.
    virtual void follow(int) {}

    // What moving it runs (its setting's "event"): a preset chosen from a list, imported or
    // exported by a push button; nothing for any other widget.
    enum class Event
    {
        none,
        choosePreset,
        importPreset,
        exportPreset
    };
    virtual Event getEvent() const { return Event::none; }
    // The preset file a list's chosen entry names (its full path); void when none is chosen, or
    // for any other widget.
    virtual juce::var getEventValue() const { return {}; }
    // After a list's preset was read: nothing stays chosen, so that choosing it again applies it
    // again; the list names it when it was read, else keeps naming the preset before.
    virtual void presetRead(bool) {}

    // Shows its value, or "unknown" until the value is moved or set.
    void showKnown(bool known);

    // The caption a widget shows: the alias, or the name when there is no alias.
    static juce::String captionOf(const Device::Option& option);

    // The top of the caption in the widget when no row places it; negative for a widget without
    // one.
    virtual float naturalCaptionTop() const { return -1.0f; }
    // Set by the page so that the captions of one row share one line; negative: the natural place.
    void setCaptionTop(float top) { captionTop = top; }
    float getCaptionTop() const { return captionTop >= 0.0f ? captionTop : naturalCaptionTop(); }

    // "LEVEL: 64 dB (0 to 127)": the caption, the value as shown with the option's unit, and what
    // it can be.
    static juce::String describe(const Device::Option& option, const juce::String& shown,
                                 const juce::String& range);

protected:
    // Component name = option name (how presets, links and the pedal's moves find the widget),
    // title = caption.
    void identify(juce::Component& widget) const;
    // What else changes when the value becomes known or unknown (the property is set already).
    virtual void knownChanged(bool) {}

    Device::Option* const option;

private:
    juce::Component& self;
    const Device::Option* setting;
    float captionTop = -1.0f;

    JUCE_DECLARE_NON_COPYABLE(StompdeckWidget)
};
