/*
 * Builds one page per item of the device and joins the pages through callbacks, so that a preset,
 * link or export started on one page reaches them all. Edits come back from the pages through
 * record and keep into the live slot's undo history. Slot switches and copies go the other way,
 * through apply to each page's restore, and add no undo step. Positions travel as a plain list in
 * the order of settings(), so an index into it holds only until setDevice rebuilds the pages.
 */
#include "Screens/DeviceOptionsComponent.h"
#include "Catalogue/Profile.h"
#include "Controller/CoreController.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckLookAndFeel.h"

void DeviceOptionsComponent::OptionTitle::paint(juce::Graphics& g)
{
    g.setColour(StompdeckLookAndFeel::divider);
    g.fillRect(0, getHeight() - 2, getWidth(), 2);
    if (device == nullptr)
        return;
    g.setColour(StompdeckLookAndFeel::amber);
    g.setFont(20.0f);
    g.drawText(device->devicename, getLocalBounds(), juce::Justification::centredLeft, true);
}

DeviceOptionsComponent::DeviceOptionsComponent()
{
    // It fills itself, so whatever lies behind it is not painted first.
    setOpaque(true);
    addAndMakeVisible(title);
    addAndMakeVisible(sendAllButton);
    sendAllButton.onClick = [this]
    {
        Stompdeck::DialogBox box;
        box.title = "Send all";
        box.text = juce::String::fromUTF8(sendAllQuestion);
        box.icon = juce::MessageBoxIconType::QuestionIcon;
        box.buttons = {{"Send", 1}, {"Cancel", 0}};
        // The editor can go away while the question is open, so it is checked again before
        // sending; an answer other than 1 sends nothing.
        juce::Component::SafePointer<DeviceOptionsComponent> self(this);
        if (Stompdeck::Dialogs::get().show(box).result == 1 && self != nullptr)
            CoreController::getInstance()->sendAllControls();
    };
    addAndMakeVisible(compareBar);
    compareBar.onSlot = [this](int slot) { switchSlot(slot == 0 ? CompareSlots::a : CompareSlots::b); };
    compareBar.onCopy = [this] { copyAToB(); };
    // An undo manager broadcasts when its steps change, and that refreshes the bar after edits,
    // undo and redo alike.
    for (auto& each : histories)
        each.addChangeListener(this);
}

DeviceOptionsComponent::~DeviceOptionsComponent()
{
    for (auto& each : histories)
        each.removeChangeListener(this);
}

void DeviceOptionsComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    showCompare();
}

void DeviceOptionsComponent::forgetHistory()
{
    for (auto& each : histories)
        each.clearUndoHistory();
}

std::vector<double> DeviceOptionsComponent::positions() const
{
    std::vector<double> all;
    for (const auto* widget : settings())
        all.push_back(DeviceOptionsItemComponent::positionOf(*widget));
    return all;
}

void DeviceOptionsComponent::apply(const CompareSlots::Moves& moves)
{
    const auto all = settings();
    // The index counts through settings(), the same order positions() gave when the moves were
    // worked out; one past the end is skipped.
    for (const auto& [index, position] : moves)
        if (index < static_cast<size_t>(all.size()))
            if (auto* page = pageOf(*all[static_cast<int>(index)]))
                page->restore(*all[static_cast<int>(index)], position);
}

void DeviceOptionsComponent::switchSlot(CompareSlots::Slot slot)
{
    // The positions are read before anything moves, so the comparison receives the settings of the
    // slot being left.
    apply(compare.switchTo(slot, positions()));
    showCompare();
}

void DeviceOptionsComponent::copyAToB()
{
    apply(compare.copyAToB(positions()));
    // B's older steps hold positions from before the copy, and undoing them would mix those into
    // A's settings.
    histories[CompareSlots::b].clearUndoHistory();
    showCompare();
}

void DeviceOptionsComponent::showCompare()
{
    compareBar.show(compare.getLive(), compare.presetName(), compare.isModified(positions()));
}

void DeviceOptionsComponent::showPosition(const juce::String& optionName, double position)
{
    for (auto& page : items)
        if (page->showPosition(optionName, position))
            return;
}

void DeviceOptionsComponent::setDevice(Device* d)
{
    device = d;
    title.device = d;
    title.repaint();
    for (auto& page : items)
        removeChildComponent(page.get());
    items.clear();
    // Its steps name the widgets just removed.
    forgetHistory();

    // Starts with the title row's 60, then adds each page: pages of 120 and 200 give 380.
    totalHeight = 60;
    if (device != nullptr)
        for (auto* item : device->general)
        {
            auto page = std::make_shared<DeviceOptionsItemComponent>(device, item);
            totalHeight += page->height;
            addAndMakeVisible(page.get());
            items.add(page);
        }
    // Presets and links reach every page, so a lamp on another page follows its control too.
    for (auto& page : items)
    {
        // Command by command in file order, so the pedal gets the values in the file's order.
        page->presetHandler = [this](Profile* profile)
        {
            // While pending holds a list, record gathers changes there instead of making steps, so
            // a preset that moves five controls ends as one step with five changes.
            pending.emplace();
            for (const auto* command : profile->commands)
                for (auto& each : items)
                    each->applyCommand(*command);
            auto changes = std::move(*pending);
            pending.reset();
            keep(std::move(changes));
        };
        page->onEdit = [this](const ControlEdit::Change& change) { record(change); };
        page->onPresetNamed = [this](const juce::String& presetName)
        {
            // Takes the positions as they stand now, so a page must report the name only after the
            // preset's commands have been applied.
            compare.markPreset(presetName, positions());
            showCompare();
        };
        page->exportHandler = [this](Profile* profile)
        {
            profile->firmware = firmware;
            for (auto& each : items)
                each->getParams(profile);
        };
        page->linkHandler = [this](const juce::String& linkName, const juce::Array<int>& codes, int position)
        {
            for (auto& each : items)
                each->linkComponent(linkName, codes, position);
        };
    }
    for (auto& page : items)
        page->showRemembered();
    const int parentHeight = getParentComponent() != nullptr ? getParentComponent()->getHeight() : 0;
    setSize(getWidth(), juce::jmax(totalHeight, parentHeight));
    // setSize calls resized only when the size changes; new pages with the same total height would
    // otherwise be left without bounds.
    resized();
    // Read after showRemembered, so the comparison starts from the remembered positions and not
    // from those the widgets were built with.
    compare.reset(positions());
    compareBar.setVisible(device != nullptr);
    showCompare();
}

void DeviceOptionsComponent::record(const ControlEdit::Change& change)
{
    if (pending.has_value())
        pending->push_back(change);
    else
        keep({change});
}

void DeviceOptionsComponent::keep(std::vector<ControlEdit::Change> changes)
{
    if (changes.empty())
        return;
    auto& live = history();
    // A transaction is opened on both sides: the first call parts this step from the one before,
    // the second from whatever is performed next. The undo manager takes ownership of the edit and
    // performs it at once.
    live.beginNewTransaction();
    live.perform(new ControlEdit(std::move(changes)));
    live.beginNewTransaction();
}

juce::Array<juce::Component*> DeviceOptionsComponent::settings() const
{
    juce::Array<juce::Component*> all;
    for (const auto& page : items)
        all.addArray(page->settings());
    return all;
}

DeviceOptionsItemComponent* DeviceOptionsComponent::pageOf(const juce::Component& widget) const
{
    for (const auto& page : items)
        if (page->isParentOf(&widget))
            return page.get();
    return nullptr;
}

void DeviceOptionsComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::fillMid);
}

void DeviceOptionsComponent::resized()
{
    const int w = juce::jmax(getWidth() - 40, 0);
    const int top = juce::jmin(getHeight(), 60);
    title.setBounds(20, 0, w, top);
    // At the right of the title row, clear of the model's name: the A/B bar, then "Send all".
    const int buttonWidth = juce::jmin(w, 100);
    const int buttonTop = juce::jmax(0, top / 2 - 15);
    sendAllButton.setBounds(20 + w - buttonWidth, buttonTop, buttonWidth, juce::jmin(top, 30));
    // At a width of 1040, w is 1000: the button starts at 920, and the bar is the smaller of 700
    // and 880 wide, so it starts at 200.
    const int barWidth = juce::jmax(juce::jmin(w / 2 + 200, w - buttonWidth - 20), 0);
    compareBar.setBounds(20 + w - buttonWidth - 20 - barWidth, 0, barWidth, juce::jmax(top - 2, 0));
    int y = top;
    for (auto& page : items)
    {
        // A page that no longer fits is cut to the height left, down to zero, and never gets a
        // negative height.
        const int h = juce::jmax(juce::jmin(page->height, getHeight() - y), 0);
        page->setBounds(20, y, w, h);
        y += h;
    }
}
