/*
 * Shows one dot per page and keeps at most one active. Clicks and calls from the owner both go
 * through setActive(), which moves the mark, repaints and then calls the listener.
 */
#include "Selection/SwipingIndicatorComponent.h"
#include "Style/StompdeckLookAndFeel.h"

SwipingIndicatorComponent::Indicator::Indicator(int i)
    : juce::Button("Indicator " + juce::String(i)), index(i)
{
}

void SwipingIndicatorComponent::Indicator::paintButton(juce::Graphics& g, bool, bool)
{
    // A dot of 25 draws a circle of 15, while the margin still takes clicks.
    const auto area = getLocalBounds().reduced(5);
    g.setColour(active ? StompdeckLookAndFeel::amber : StompdeckLookAndFeel::dotInactive);
    g.fillEllipse(area.toFloat());
}

SwipingIndicatorComponent::SwipingIndicatorComponent(int pageCount)
{
    setName("Swiping Indicator Component");
    // Without dots every index is out of range, so setActive() does nothing and getActive() gives
    // 0.
    if (pageCount < 2)
        return;
    for (int i = 0; i < pageCount; ++i)
    {
        auto dot = std::make_shared<Indicator>(i);
        dot->addListener(this);
        addAndMakeVisible(dot.get());
        indicators.add(dot);
    }
}

SwipingIndicatorComponent::~SwipingIndicatorComponent()
{
    for (auto& dot : indicators)
        dot->removeListener(this);
}

void SwipingIndicatorComponent::setActive(int index)
{
    // Choosing the active dot again stops here, so the listener is not called twice for one page.
    if (index < 0 || index >= indicators.size() || indicators[index]->active)
        return;
    for (auto& dot : indicators)
        dot->active = dot->index == index;
    repaint();
    for (auto& dot : indicators)
        dot->repaint();
    // Called last, so a listener that asks getActive() sees the new page.
    if (onChange)
        onChange(index);
}

int SwipingIndicatorComponent::getActive() const
{
    for (auto& dot : indicators)
        if (dot->active)
            return dot->index;
    return 0;
}

void SwipingIndicatorComponent::resized()
{
    if (indicators.size() < 2)
        return;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.justifyContent = juce::FlexBox::JustifyContent::center;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    for (auto& dot : indicators)
        box.items.add(juce::FlexItem(*dot).withWidth(dotSize).withHeight(dotSize));
    box.performLayout(getLocalBounds());
}

void SwipingIndicatorComponent::buttonClicked(juce::Button* button)
{
    if (auto* dot = dynamic_cast<Indicator*>(button))
        setActive(dot->index);
}
