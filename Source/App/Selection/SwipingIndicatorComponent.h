#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The row of page dots under the carousel; one dot per model, none with fewer than two.
class SwipingIndicatorComponent : public juce::Component, public juce::Button::Listener
{
public:
    class Indicator : public juce::Button
    {
    public:
        explicit Indicator(int index);
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

        const int index;
        bool active = false;
    };

    explicit SwipingIndicatorComponent(int pageCount);
    ~SwipingIndicatorComponent() override;

    // Makes one dot active and reports the change; out-of-range and current indices do nothing.
    void setActive(int index);
    int getActive() const;
    void setOnChangeListener(std::function<void(int)> callback) { onChange = std::move(callback); }
    int getNumIndicators() const { return indicators.size(); }

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    static constexpr int dotSize = 25;

private:
    juce::Array<std::shared_ptr<Indicator>> indicators;
    std::function<void(int)> onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwipingIndicatorComponent)
};
