/*
 * Keeps the lists of unrecognised ports and supported model names, and draws the bar with its
 * message. The owner fills the lists through the setters. A click on the unrecognised button opens
 * a dialog that works on copies of them, and the answer comes back later through
 * onSelectUnrecognizedDevice as a port identifier and a model name.
 */
#include "Selection/SwipingFootComponent.h"
#include "Selection/AboutWindow.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckLookAndFeel.h"

SwipingFootComponent::SwipingFootComponent()
{
    unrecognizedButton.addListener(this);
    aboutButton.addListener(this);
    aboutButton.setColour(juce::TextButton::buttonColourId, StompdeckLookAndFeel::black);
    aboutButton.setColour(juce::TextButton::buttonOnColourId, StompdeckLookAndFeel::black);
    addAndMakeVisible(aboutButton);
    addChildComponent(unrecognizedButton);
}

SwipingFootComponent::~SwipingFootComponent()
{
    unrecognizedButton.removeListener(this);
    aboutButton.removeListener(this);
}

void SwipingFootComponent::updateSupportDevices(juce::Array<Device*>* devices)
{
    supportDevices.clear();
    if (devices == nullptr)
        return;
    // The names are copied, so a later change to the list shows in the dialog only after another
    // call.
    for (auto* device : *devices)
        supportDevices.add(device->devicename);
}

void SwipingFootComponent::setMessage(const juce::String& text)
{
    message = text;
    repaint();
}

void SwipingFootComponent::setUnrecognizeDevices(juce::HashMap<juce::String, juce::String>& unrecognized)
{
    unrecognizedButton.setVisible(unrecognized.size() > 0);
    unrecognizedNames.clear();
    unrecognizedIdentifiers.clear();
    // Both lists are filled in one walk, so an index chosen among the names finds the identifier
    // at the same index.
    for (juce::HashMap<juce::String, juce::String>::Iterator it(unrecognized); it.next();)
    {
        unrecognizedNames.add(it.getValue());
        unrecognizedIdentifiers.add(it.getKey());
    }
}

void SwipingFootComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::black);
    if (message.isEmpty())
        return;
    const auto bounds = getLocalBounds();
    g.setColour(StompdeckLookAndFeel::white);
    g.setFont(18.0f);
    // Right-aligned text with 16 kept free on each side; a message that is too long is cut with an
    // ellipsis.
    g.drawText(message, bounds.getX() + 16, bounds.getY(), juce::jmax(bounds.getWidth() - 32, 0),
               bounds.getHeight(), juce::Justification::centredRight, true);
}

void SwipingFootComponent::resized()
{
    const auto bounds = getLocalBounds();
    const int w = bounds.getWidth();
    const int h = juce::jmax(bounds.getHeight() - 20, 0);
    // About takes the first 80 and the other button up to 140 of what is left. At 600 wide they
    // are 60 and 140 wide, starting at 20 and 100; at 200 wide the second shrinks to 100.
    const int left = juce::jmin(w, 80);
    const int a = juce::jmax(left - 20, 0);
    const int rest = w - left;
    const int u = juce::jmax(rest < 160 ? rest - 20 : 140, 0);
    aboutButton.setBounds(bounds.getX() + 20, bounds.getY() + 10, a, h);
    unrecognizedButton.setBounds(bounds.getX() + left + 20, bounds.getY() + 10, u, h);
}

void SwipingFootComponent::buttonClicked(juce::Button* button)
{
    if (button == &aboutButton)
        Stompdeck::AboutWindow::open();
    else if (button == &unrecognizedButton)
        showSelectBox();
}

void SwipingFootComponent::showSelectBox()
{
    Stompdeck::DialogBox box;
    box.title = "Select a device";
    box.text = "Please select an unrecognized device.";
    box.icon = juce::MessageBoxIconType::QuestionIcon;
    box.background = StompdeckLookAndFeel::fillLight;
    box.lookAndFeel = &getLookAndFeel();
    box.listCaptions = {"Midi Interface", "Module"};
    // The order matters: chosen[0] below is read as the port and chosen[1] as the model.
    box.lists = {{"midi", unrecognizedNames}, {"device", supportDevices}};
    box.buttons = {{"Get Start", 1}, {"Cancel", 0}};

    // The box may outlive the bar: it holds only a weak reference to it. The choice is read
    // against the lists the box shows: a port change meanwhile rebuilds the bar's own.
    juce::WeakReference<SwipingFootComponent> self(this);
    Stompdeck::Dialogs::get().showAsync(
        box,
        [self, identifiers = unrecognizedIdentifiers,
         models = supportDevices](const Stompdeck::DialogAnswer& answer)
        {
            // Cancel answers 0. The weak reference is tested first, because nothing of the bar may
            // be touched once it is gone.
            if (self == nullptr || answer.result == 0 || answer.chosen.size() < 2)
                return;
            if (self->onSelectUnrecognizedDevice)
                self->onSelectUnrecognizedDevice(identifiers[answer.chosen[0]], models[answer.chosen[1]]);
        });
}
