#include "Selection/SwipingDeviceComponent.h"
#include "Style/IntroPicture.h"

namespace
{
constexpr float nameFontHeight = 24.0f;
constexpr float labelFontHeight = 13.0f;
constexpr int labelHeight = 15;

juce::Rectangle<int> pictureArea(juce::Rectangle<int> bounds, int nameHeight)
{
    return {bounds.getX(), bounds.getY() + nameHeight + 10, bounds.getWidth(),
            juce::jmax(bounds.getHeight() - nameHeight - 10, 0)};
}
} // namespace

SwipingDeviceComponent::SelectorItem::SelectorItem(const juce::String& name, const juce::Image& image,
                                                   const juce::String& twinLabel)
    : juce::Button(name), deviceName(name), picture(image), label(twinLabel)
{
    setClickingTogglesState(true);
    setRadioGroupId(tileRadioGroup, juce::dontSendNotification);
}

void SwipingDeviceComponent::SelectorItem::paintButton(juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    const int t = juce::jmin(bounds.getHeight(), 40);
    const auto nameArea = bounds.withHeight(t);
    const auto imageArea = pictureArea(bounds, t);
    const bool selected = getToggleState();

    g.setOpacity(selected ? 1.0f : 0.4f);
    if (picture.isValid())
        g.drawImage(picture, imageArea.toFloat(), juce::RectanglePlacement::centred);
    g.setFont(nameFontHeight);
    // The colour carries the opacity: setting a colour replaces the opacity set above.
    g.setColour(juce::Colours::black.withAlpha(selected ? 1.0f : 0.4f));
    if (label.isEmpty())
        g.drawText(deviceName, nameArea, juce::Justification::centred, true);
    else
    {
        // The label takes the name band's lower part; the name keeps its size above it.
        auto band = nameArea;
        const auto labelArea = band.removeFromBottom(juce::jmin(band.getHeight(), labelHeight));
        g.drawText(deviceName, band, juce::Justification::centred, true);
        g.setFont(labelFontHeight);
        g.drawText(label, labelArea, juce::Justification::centred, true);
    }
    if (!selected && picture.isValid())
    {
        // A white veil over the picture of a tile that is not chosen.
        g.setColour(juce::Colours::white.withAlpha(0.4f));
        g.drawImage(picture, imageArea.toFloat(), juce::RectanglePlacement::centred, true);
    }
}

SwipingDeviceComponent::SwipingDeviceComponent() = default;

SwipingDeviceComponent::~SwipingDeviceComponent()
{
    stopTimer();
    for (auto& tile : selectorItems)
        tile->removeListener(this);
}

void SwipingDeviceComponent::switchDevice(Device* device, bool animate)
{
    if (!animate)
    {
        shownDevice = device;
        repaint();
        return;
    }
    if (shownDevice == nullptr)
        shownDevice = device;
    else
        incomingDevice = device;
    startTimerHz(ticksPerSecond);
}

void SwipingDeviceComponent::timerCallback()
{
    ++frame;
    repaint();
    // At frame 60 the incoming model already stands at offset 0. Tick 61 makes it the shown one at
    // frame 0, which is the same place, so nothing jumps.
    if (frame > slideTicks)
    {
        frame = 0;
        stopTimer();
        shownDevice = incomingDevice;
        incomingDevice = nullptr;
        repaint();
    }
}

int SwipingDeviceComponent::slideOffset(int n, int w)
{
    // Speeds up for 30 frames and slows down for 30, meeting at half the width. For a width of
    // 900, frame 30 gives -450 by either formula, frame 45 gives -788 and frame 60 gives -900.
    if (n <= 30)
        return -(n * n * w) / 1800;
    return ((60 - n) * (60 - n) * w) / 1800 - w;
}

void SwipingDeviceComponent::drawModel(juce::Graphics& g, Device& device, int dx)
{
    const auto bounds = getLocalBounds();
    const int t = juce::jmin(bounds.getHeight(), 40);
    const juce::Rectangle<int> nameArea(dx, bounds.getY(), bounds.getWidth(), t);
    g.drawText(device.devicename, nameArea, juce::Justification::centred, true);
    const auto area = pictureArea(bounds, t);
    const auto& picture = scaledPicture(device, area);
    if (picture.isValid())
        g.drawImageAt(picture, area.getCentreX() - picture.getWidth() / 2 + dx,
                      area.getCentreY() - picture.getHeight() / 2);
}

const juce::Image& SwipingDeviceComponent::scaledPicture(const Device& device, juce::Rectangle<int> area)
{
    if (area != scaledFor)
    {
        scaledPictures.clear();
        scaledFor = area;
    }
    auto found = scaledPictures.find(&device);
    if (found != scaledPictures.end())
        return found->second;
    juce::Image scaled;
    const auto picture = Stompdeck::introPicture(device);
    if (picture.isValid() && !area.isEmpty())
    {
        const auto fitted = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                                .appliedTo(picture.getBounds(), area.withZeroOrigin());
        if (!fitted.isEmpty())
            scaled = picture.rescaled(fitted.getWidth(), fitted.getHeight(),
                                      juce::Graphics::highResamplingQuality);
    }
    return scaledPictures.emplace(&device, scaled).first->second;
}

void SwipingDeviceComponent::paint(juce::Graphics& g)
{
    if (!selectorItems.isEmpty() || shownDevice == nullptr)
        return;
    g.setColour(juce::Colours::black);
    g.setFont(nameFontHeight);
    const int w = getWidth();
    const int d = slideOffset(frame, w);
    drawModel(g, *shownDevice, d);
    if (incomingDevice != nullptr)
        drawModel(g, *incomingDevice, d + w);
}

void SwipingDeviceComponent::showSelector(juce::HashMap<juce::String, Device*>& recognised)
{
    for (auto& tile : selectorItems)
        tile->removeListener(this);
    selectorItems.clear();
    removeAllChildren();

    juce::Array<PedalLineup::Tile> tiles;
    for (juce::HashMap<juce::String, Device*>::Iterator it(recognised); it.next();)
        tiles.add({it.getKey(), it.getValue(), {}});
    showTiles(tiles, {});
}

void SwipingDeviceComponent::showTiles(const juce::Array<PedalLineup::Tile>& tiles,
                                       const juce::String& chosen)
{
    for (auto& tile : selectorItems)
        tile->removeListener(this);
    selectorItems.clear();
    removeAllChildren();

    std::shared_ptr<SelectorItem> selected;
    for (const auto& entry : tiles)
    {
        if (entry.device == nullptr)
            continue;
        auto tile = std::make_shared<SelectorItem>(entry.device->devicename,
                                                   Stompdeck::introPicture(*entry.device), entry.label);
        tile->setComponentID(entry.identifier);
        tile->addListener(this);
        addAndMakeVisible(tile.get());
        selectorItems.add(tile);
        if (selected == nullptr || entry.identifier == chosen)
            selected = tile;
    }

    selectedIdentifier = {};
    if (selected != nullptr)
    {
        selected->setToggleState(true, juce::dontSendNotification);
        selectedIdentifier = selected->getComponentID();
    }
    resized();
    repaint();
}

void SwipingDeviceComponent::resized()
{
    if (selectorItems.isEmpty())
        return;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.justifyContent = juce::FlexBox::JustifyContent::center;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    // Tiles are as wide as the row is high, and flex shrinking narrows them when they do not fit.
    for (auto& tile : selectorItems)
        box.items.add(juce::FlexItem(*tile).withWidth(static_cast<float>(getHeight())));
    box.performLayout(getLocalBounds());
}

void SwipingDeviceComponent::buttonClicked(juce::Button* button)
{
    if (auto* tile = dynamic_cast<SelectorItem*>(button))
        selectedIdentifier = tile->getComponentID();
}

bool SwipingDeviceComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const int step = (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey) ? 1
                     : (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)  ? -1
                                                                                           : 0;
    if (step == 0 || selectorItems.isEmpty() || key.getModifiers().isAnyModifierKeyDown())
        return false;
    int selected = 0;
    for (int i = 0; i < selectorItems.size(); ++i)
        if (selectorItems[i]->getToggleState())
            selected = i;
    auto& next = *selectorItems[juce::jlimit(0, selectorItems.size() - 1, selected + step)];
    next.setToggleState(true, juce::sendNotificationSync);
    next.grabKeyboardFocus();
    return true;
}
