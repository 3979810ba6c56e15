/*
 * Puts a picture column of fixed width beside a viewport that takes the rest, and hands each
 * device down to the editor inside it, whose total height decides how far the viewport can scroll.
 */
#include "Screens/DeviceGeneralComponent.h"
#include "Style/StompdeckLookAndFeel.h"
#include "Style/IntroPicture.h"

DeviceGeneralComponent::DeviceGeneralComponent()
{
    viewport.setScrollBarsShown(true, false, true, false);
    // Tab goes from control to control; the editor scrolls to each.
    viewport.setWantsKeyboardFocus(false);
    viewport.setViewedComponent(&options, false);
    addAndMakeVisible(viewport);
    // The desktop reports focus changes from the whole application and keeps a plain pointer to
    // this listener, so the destructor has to take it off again.
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

DeviceGeneralComponent::~DeviceGeneralComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void DeviceGeneralComponent::globalFocusChanged(juce::Component* focused)
{
    if (focused == nullptr || !options.isParentOf(focused))
        return;
    // The control may sit several levels deep, so its bounds are first brought into the editor's
    // coordinates. With the view at 200 and 400 visible, a control from 580 to 620 ends below 600
    // and moves the view to 220.
    const auto area = options.getLocalArea(focused, focused->getLocalBounds());
    const int top = viewport.getViewPositionY();
    const int visible = viewport.getMaximumVisibleHeight();
    if (area.getY() < top)
        viewport.setViewPosition(viewport.getViewPositionX(), area.getY());
    else if (area.getBottom() > top + visible)
        viewport.setViewPosition(viewport.getViewPositionX(), area.getBottom() - visible);
}

void DeviceGeneralComponent::setDevice(Device* d)
{
    device = d;
    options.setDevice(d);
    // Another device changes the editor's total height but not this component's size, so no resize
    // would come by itself.
    resized();
    repaint();
}

void DeviceGeneralComponent::paint(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(StompdeckLookAndFeel::fillLight, 0.0f, 0.0f,
                                           StompdeckLookAndFeel::pageEdge, 160.0f, 0.0f, false));
    g.fillAll();
    const auto picture = device != nullptr ? Stompdeck::introPicture(*device) : juce::Image();
    if (!picture.isValid())
        return;
    const int column = juce::jmin(getWidth(), pictureColumn);
    const juce::Rectangle<int> area(60, 60, juce::jmax(column - 120, 0), juce::jmax(getHeight() - 120, 0));
    g.drawImage(picture, area.toFloat(), juce::RectanglePlacement::centred);
}

void DeviceGeneralComponent::resized()
{
    const int column = juce::jmin(getWidth(), pictureColumn);
    viewport.setBounds(column, 0, juce::jmax(getWidth() - column, 0), getHeight());
    const int width = viewport.getMaximumVisibleWidth();
    options.setSize(juce::jmax(width, 0), juce::jmax(options.totalHeight, getHeight()));
}
