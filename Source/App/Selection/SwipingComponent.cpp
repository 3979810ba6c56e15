#include "Selection/SwipingComponent.h"
#include "Controller/CoreController.h"
#include "Log/Common.h"
#include "Midi/MidiPlatform.h"
#include "Style/StompdeckLookAndFeel.h"

SwipingComponent::SwipingComponent(juce::Array<Device*>* deviceList) : devices(deviceList)
{
    setOpaque(true);
    footComponent = std::make_unique<SwipingFootComponent>();
    footComponent->updateSupportDevices(devices);
    footComponent->onSelectUnrecognizedDevice =
        [this](const juce::String& identifier, const juce::String& model) { footChoice(identifier, model); };
    addAndMakeVisible(*footComponent);
    // Without the platform's MIDI no pedal can ever show: the status line says why.
    midiUnavailable = MidiPlatform::getDefault().describeUnavailable();
    if (midiUnavailable.isNotEmpty())
    {
        footComponent->setMessage(midiUnavailable);
        CoreController::getInstance()->writeToLog(STOMPDECK_LOG_PREFIX + midiUnavailable);
    }

    indicatorComponent = std::make_unique<SwipingIndicatorComponent>(modelCount());
    indicatorComponent->setActive(0);
    indicatorComponent->setOnChangeListener([this](int index) { pageChanged(index); });
    addAndMakeVisible(*indicatorComponent);

    note.setJustificationType(juce::Justification::centred);
    note.setColour(juce::Label::textColourId, StompdeckLookAndFeel::amber);
    note.setFont(juce::Font(18.0f));
    addChildComponent(note);

    getStartedButton.addListener(this);
    addChildComponent(getStartedButton);

    deviceComponent = std::make_unique<SwipingDeviceComponent>();
    deviceComponent->switchDevice(modelCount() > 0 ? devices->getFirst() : nullptr, false);
    addAndMakeVisible(*deviceComponent);

    startRotation();
}

SwipingComponent::~SwipingComponent()
{
    stopTimer();
    getStartedButton.removeListener(this);
}

void SwipingComponent::startRotation()
{
    if (modelCount() > 1)
        startTimer(rotationInterval);
}

void SwipingComponent::buildBackground()
{
    background = std::make_unique<juce::ColourGradient>(
        StompdeckLookAndFeel::carouselCentre, getWidth() / 2.0f, getHeight() / 2.0f,
        StompdeckLookAndFeel::carouselCorner, 0.0f, 0.0f, true);
}

void SwipingComponent::paint(juce::Graphics& g)
{
    if (background == nullptr)
        buildBackground();
    // The component is opaque, so this image has to cover it. An empty size is skipped, as there
    // is nothing to cover.
    if (backgroundImage.getBounds() != getLocalBounds() && !getLocalBounds().isEmpty())
    {
        backgroundImage = juce::Image(juce::Image::RGB, getWidth(), getHeight(), false);
        juce::Graphics image(backgroundImage);
        image.setGradientFill(*background);
        image.fillAll();
    }
    if (backgroundImage.isValid())
        g.drawImageAt(backgroundImage, 0, 0);
}

void SwipingComponent::resized()
{
    buildBackground();
    auto area = getLocalBounds();
    const int f = juce::jmin(area.getHeight(), 50);
    footComponent->setBounds(area.removeFromBottom(f));

    const int b = juce::jmin(area.getHeight(), 140);
    auto dots = area.removeFromBottom(b);
    indicatorComponent->setBounds(dots.withHeight(juce::jmax(b - 40, 0)));

    const int g = juce::jmin(area.getHeight(), 50);
    auto band = area.removeFromBottom(g);
    getStartedButton.setBounds(band.getX() + band.getWidth() / 2 - 50, band.getY(), 100,
                               juce::jmax(g - 20, 0));

    const int p = juce::jmin(area.getHeight(), getHeight() / 2 + 20);
    auto pictures = area.removeFromBottom(p);
    deviceComponent->setBounds(pictures.withHeight(juce::jmax(p - 20, 0)));
    note.setBounds(area.removeFromBottom(juce::jmin(area.getHeight(), 40)));
}

void SwipingComponent::showNote(const juce::String& text)
{
    note.setText(text, juce::dontSendNotification);
    note.setVisible(text.isNotEmpty());
    if (text.isNotEmpty())
        note.toFront(false);
}

void SwipingComponent::timerCallback()
{
    if (modelCount() == 0)
        return;
    // Wraps from the last model to the first: with three, page 2 leads to 0. The picture follows
    // only through setActive(), which calls pageChanged().
    currentPage = (currentPage + 1) % modelCount();
    indicatorComponent->setActive(currentPage);
}

void SwipingComponent::pageChanged(int index)
{
    stopTimer();
    currentPage = index;
    deviceComponent->switchDevice((*devices)[index], true);
    // Counts a whole interval again, so a dot clicked just before a tick is not followed at once
    // by the next page.
    startTimer(rotationInterval);
    getStartedButton.setVisible(false);
}

void SwipingComponent::connectedDevice(juce::HashMap<juce::String, Device*>& recognised,
                                       juce::HashMap<juce::String, juce::String>& unrecognised)
{
    detectedDevices.clear();
    // The tile shown as chosen, clicked or not, stays chosen while its pedal is plugged in.
    lineup.choose(deviceComponent->selectedIdentifier);
    const auto& tiles = lineup.update(CoreController::getInstance()->describePedals(recognised));
    if (recognised.size() > 0)
    {
        stopTimer();
        getStartedButton.setVisible(true);
        indicatorComponent->setVisible(false);
        const auto chosen = lineup.chosenIdentifier();
        deviceComponent->showTiles(tiles, chosen);
        for (juce::HashMap<juce::String, Device*>::Iterator it(recognised); it.next();)
            detectedDevices.set(it.getKey(), it.getValue());
        const auto* named = detectedDevices.contains(deviceComponent->selectedIdentifier)
                                ? detectedDevices[deviceComponent->selectedIdentifier]
                                : nullptr;
        footComponent->setMessage((named != nullptr ? named->devicename : juce::String()) + " Detected");
    }
    else
    {
        startRotation();
        indicatorComponent->setVisible(true);
        deviceComponent->showSelector(recognised);
        footComponent->setMessage(midiUnavailable);
        getStartedButton.setVisible(false);
    }
    footComponent->setUnrecognizeDevices(unrecognised);
}

void SwipingComponent::buttonClicked(juce::Button* button)
{
    if (button != &getStartedButton || !onDeviceSelected)
        return;
    const auto identifier = deviceComponent->selectedIdentifier;
    // The identifier may match no detected pedal. Then the model of the current page is passed, or
    // null for an empty list, since Array gives null out of range.
    if (identifier.isNotEmpty() && detectedDevices.contains(identifier))
        onDeviceSelected(detectedDevices[identifier], identifier);
    else
        onDeviceSelected(devices != nullptr ? (*devices)[currentPage] : nullptr, identifier);
}

void SwipingComponent::footChoice(const juce::String& identifier, const juce::String& model)
{
    if (devices == nullptr || !onDeviceSelected)
        return;
    // The footer offers names from this same list, so the first match ignoring case is taken as
    // the chosen model; no match reports nothing.
    for (auto* device : *devices)
        if (device->devicename.equalsIgnoreCase(model))
        {
            onDeviceSelected(device, identifier);
            return;
        }
}
