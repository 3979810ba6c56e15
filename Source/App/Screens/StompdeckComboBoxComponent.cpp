#include "Screens/StompdeckComboBoxComponent.h"
#include "Catalogue/JsonReader.h"
#include "Catalogue/ModelFolders.h"
#include "Style/StompdeckLookAndFeel.h"

#include <algorithm>
#include <cmath>

StompdeckComboBoxComponent::StompdeckComboBoxComponent(Device::Option* o) : StompdeckWidget(*this, o)
{
    identify(*this);
    setColour(juce::ComboBox::textColourId, StompdeckLookAndFeel::amber);
    clear(juce::dontSendNotification);
    // Nothing is chosen at the start: the dimmed caption says what the list is for.
    setTextWhenNothingSelected(captionOf(*option));

    if (isPresetList())
    {
        const auto folder = presetFolder();
        if (!folder.isDirectory())
            return;
        // The editor sends the entry index itself for a preset list.
        option->valuearray.clear();
        int id = 1;
        for (const auto& file : listPresetFiles(folder))
            addItem(file.getFileNameWithoutExtension(), id++);
        return;
    }

    for (int i = 0; i < option->keyarray.size(); ++i)
        addItem(option->keyarray[i], i + 1);
}

bool StompdeckComboBoxComponent::isPresetList() const
{
    return option->event.equalsIgnoreCase("preset");
}

juce::File StompdeckComboBoxComponent::presetFolder() const
{
    auto path = Stompdeck::Convert::toText(option->eventparams[juce::Identifier("path")]);
    if (!path.startsWith("/"))
        path = "/" + path;
    // The path starts where the model's devices folder lies; beside the executable for an option
    // that was not read from a model folder.
    const auto root =
        option->dataRoot != juce::File() ? option->dataRoot : Stompdeck::ModelFolders::executableFolder();
    return juce::File(root.getFullPathName() + path);
}

juce::Array<juce::File> StompdeckComboBoxComponent::listPresetFiles(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
    // Only presets: a note or a backup beside them is no choice of the list.
    files.removeIf([](const juce::File& file) { return !file.hasFileExtension("json"); });
    // The directory's own order can change between two listings; names do not.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const int byName = a.getFileName().compareNatural(b.getFileName());
                  return byName != 0 ? byName < 0 : a.getFileName() < b.getFileName();
              });
    return files;
}

juce::var StompdeckComboBoxComponent::getEventValue() const
{
    if (!isPresetList())
        return {};
    const int index = getSelectedItemIndex();
    const auto files = listPresetFiles(presetFolder());
    if (index < 0 || index >= files.size())
        return {};
    // A file added or removed since the list was made would shift the entries: never hand back a
    // preset other than the one the user picked.
    const auto& file = files.getReference(index);
    if (file.getFileNameWithoutExtension() != getItemText(index))
        return {};
    return file.getFullPathName();
}

void StompdeckComboBoxComponent::setSelectedIndexFromValue(double value, juce::NotificationType notification)
{
    const int count = getNumItems();
    if (count == 0)
        return;
    const double limited = std::isnan(value) ? 0.0 : juce::jlimit(0.0, static_cast<double>(count - 1), value);
    setSelectedItemIndex(static_cast<int>(limited), notification);
}

StompdeckWidget::Event StompdeckComboBoxComponent::getEvent() const
{
    return getSetting().event.equalsIgnoreCase("preset") ? Event::choosePreset : Event::none;
}

double StompdeckComboBoxComponent::getPosition() const
{
    return isPresetList() ? StompdeckWidget::getPosition() : getSelectedItemIndex();
}

bool StompdeckComboBoxComponent::setPositionQuietly(double position)
{
    if (position < 0.0)
    {
        setSelectedId(0, juce::dontSendNotification);
        return false;
    }
    setSelectedIndexFromValue(position, juce::dontSendNotification);
    return true;
}

double StompdeckComboBoxComponent::presetPosition(double value) const
{
    const int count = getNumItems();
    if (count == 0)
        return 0.0;
    return std::isnan(value) ? 0.0 : juce::jlimit(0.0, static_cast<double>(count - 1), value);
}

void StompdeckComboBoxComponent::presetRead(bool read)
{
    if (read)
        setTextWhenNothingSelected(getText());
    setSelectedId(0, juce::dontSendNotification);
}

void StompdeckComboBoxComponent::knownChanged(bool known)
{
    if (known)
        return;
    setSelectedId(0, juce::dontSendNotification);
    setTextWhenNothingSelected(StompdeckLookAndFeel::unknownValueText());
}

void StompdeckComboBoxComponent::mouseWheelMove(const juce::MouseEvent& e,
                                                const juce::MouseWheelDetails& wheel)
{
    const float amount = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (!isEnabled() || !hasKeyboardFocus(true) || isPresetList() || amount == 0.0f || getNumItems() == 0)
    {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    const int next = getSelectedItemIndex() + ((amount > 0.0f) != wheel.isReversed ? -1 : 1);
    if (next >= 0 && next < getNumItems())
        setSelectedItemIndex(next, juce::sendNotificationSync);
}

juce::String StompdeckComboBoxComponent::getTooltip()
{
    const auto shown = getSelectedItemIndex() >= 0 ? getText() : juce::String("none chosen");
    if (isPresetList())
        return describe(*option, shown, {});
    return describe(*option, shown, "one of " + juce::String(getNumItems()));
}
