/*
 * Turns one description item into rows of widgets and carries their changes to the pedal. A user's
 * change runs through changed, which sends the position, follows the link and starts the widget's
 * event, and then through commit, which reports the edit with its position before and after.
 * Restoring and applying presets set the widget quietly and call sendState themselves, so its
 * event is not run. The committed map is shared by these paths and holds the position from which
 * the next edit is measured. Presets and links go to the handlers when these are set, and
 * otherwise stay on this page.
 */
#include "Screens/DeviceOptionsItemComponent.h"
#include "Catalogue/OptionValue.h"
#include "Catalogue/Profile.h"
#include "Controller/CoreController.h"
#include "Screens/WidgetFactory.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckLookAndFeel.h"

#include <cmath>
#include <limits>

const juce::String DeviceOptionsItemComponent::chooserTitle = "Select the .json file...";
const juce::String DeviceOptionsItemComponent::chooserPattern = "*.json";

namespace
{
// Opening and saving share the folder remembered under "preset"; the home directory serves until
// there is one.
juce::File presetChooserStart()
{
    return CoreController::getInstance()->rememberedFolder(
        "preset", juce::File::getSpecialLocation(juce::File::userHomeDirectory));
}
} // namespace

DeviceOptionsItemComponent::DeviceOptionsItemComponent(Device* d, Device::Item* i)
    : height(i->height), name(i->name), device(d), item(i)
{
    int focusOrder = 0;
    // An option for which no widget is made adds nothing to the line, so widths, heights and
    // components keep matching indexes; resized relies on that.
    for (auto* descriptionLine : i->lines)
    {
        Line line;
        line.height = descriptionLine->height;
        for (auto* option : descriptionLine->options)
            if (auto widget = generateComponent(option))
            {
                line.widths.add(option->width);
                line.heights.add(option->height);
                if (auto* shown = StompdeckWidget::of(*widget))
                    shown->setSetting(Stompdeck::OptionValue::settingOf(*i, *option));
                // Tab follows the description's order, not the widgets' heights in the row.
                widget->setExplicitFocusOrder(++focusOrder);
                addAndMakeVisible(widget.get());
                line.components.add(widget);
            }
        lines.push_back(std::move(line));
    }
    // Gives every setting a starting position, so that its first edit already has a position to be
    // measured from.
    for (auto* widget : settings())
        committed[widget] = positionOf(*widget);
}

std::shared_ptr<juce::Component> DeviceOptionsItemComponent::generateComponent(Device::Option* option)
{
    return WidgetFactory::make(option, *this);
}

// Ignores case and returns the first match in description order, or null when this page has no
// such widget. Callers can therefore offer a name to every page.
juce::Component* DeviceOptionsItemComponent::findWidget(const juce::String& widgetName) const
{
    for (const auto& line : lines)
        for (const auto& widget : line.components)
            if (widget->getName().equalsIgnoreCase(widgetName))
                return widget.get();
    return nullptr;
}

void DeviceOptionsItemComponent::send(const Device::Option& option, double position)
{
    CoreController::getInstance()->sendControl(option, position);
}

// With a handler the link reaches the widgets of all pages, without one just those of this page.
void DeviceOptionsItemComponent::link(const Device::Option& option, int position)
{
    if (option.linkcomponent.isEmpty())
        return;
    if (linkHandler)
        linkHandler(option.linkcomponent, option.linkvalue, position);
    else
        linkComponent(option.linkcomponent, option.linkvalue, position);
}

// Sends what the widget stands at, without reporting an edit or running its event. A widget with
// no control value or no position to send is passed over. Only a choice goes on to its link,
// because the position serves there as an index into the link's codes.
void DeviceOptionsItemComponent::sendState(StompdeckWidget& widget)
{
    const auto& option = widget.getSetting();
    if (option.controlvalue.isEmpty())
        return;
    const auto sent = widget.getSentPosition();
    if (!sent)
        return;
    send(option, *sent);
    if (!widget.isChoice())
    {
        widget.showKnown(true);
        return;
    }
    const int position = static_cast<int>(*sent);
    // A choice at a negative position is still passed to send, but is shown as not known, and
    // linkComponent then ignores the position.
    widget.showKnown(position >= 0);
    link(option, position);
}

void DeviceOptionsItemComponent::resend(juce::Component& widget)
{
    if (auto* shown = StompdeckWidget::of(widget))
        sendState(*shown);
}

void DeviceOptionsItemComponent::changed(juce::Component& widget)
{
    auto* shown = StompdeckWidget::of(widget);
    if (shown == nullptr)
        return;
    // The position goes out before the event runs, so whatever a preset sends follows it.
    sendState(*shown);
    if (shown->getSetting().event.isNotEmpty())
        dealEvent(&widget);
}

void DeviceOptionsItemComponent::sliderValueChanged(juce::Slider* slider)
{
    // Every value on the way is sent, so the pedal follows the drag; only the report of the edit
    // waits. A drag from 10 to 40 sends each step but gives one edit, from 10 to 40.
    changed(*slider);
    // A drag is one edit, reported when it ends.
    if (dragDepth == 0)
        commit(*slider);
}

void DeviceOptionsItemComponent::sliderDragStarted(juce::Slider*)
{
    ++dragDepth;
}

void DeviceOptionsItemComponent::sliderDragEnded(juce::Slider* slider)
{
    // Held at zero, so an end without a start cannot leave the count negative and block later
    // reports.
    dragDepth = juce::jmax(0, dragDepth - 1);
    if (dragDepth == 0)
        commit(*slider);
}

void DeviceOptionsItemComponent::buttonClicked(juce::Button* button)
{
    changed(*button);
    commit(*button);
}

void DeviceOptionsItemComponent::comboBoxChanged(juce::ComboBox* comboBox)
{
    changed(*comboBox);
    // A preset list reports the preset's settings instead.
    commit(*comboBox);
}

// NaN marks a widget that is not a setting, and settings(), commit and restore all test for it. It
// has to be tested with isnan, since NaN compares unequal even to itself.
double DeviceOptionsItemComponent::positionOf(const juce::Component& widget)
{
    const auto* shown = StompdeckWidget::of(widget);
    return shown != nullptr ? shown->getPosition() : std::numeric_limits<double>::quiet_NaN();
}

// Lists the widgets line by line, in description order; the positions and moves of the A/B slots
// are matched by this order.
juce::Array<juce::Component*> DeviceOptionsItemComponent::settings() const
{
    juce::Array<juce::Component*> found;
    for (const auto& line : lines)
        for (const auto& widget : line.components)
            if (!std::isnan(positionOf(*widget)))
                found.add(widget.get());
    return found;
}

// Reports the difference between the last committed position and the present one. Going from 3 to
// 5 reports 3 and 5; a second call finds 5 on both sides and reports nothing.
void DeviceOptionsItemComponent::commit(juce::Component& widget)
{
    const double after = positionOf(widget);
    if (std::isnan(after))
        return;
    const auto known = committed.find(&widget);
    // A widget not yet in the map counts as unchanged, so its first commit only records where it
    // stands.
    const double before = known != committed.end() ? known->second : after;
    // Recorded before the early return, so the map stays current even when nobody listens for
    // edits.
    committed[&widget] = after;
    if (before == after || !onEdit)
        return;
    onEdit({this, &widget, before, after});
}

// Puts a setting back without reporting an edit, which would otherwise add a new step to the
// history.
void DeviceOptionsItemComponent::restore(juce::Component& widget, double position)
{
    auto* shown = StompdeckWidget::of(widget);
    if (shown == nullptr || std::isnan(shown->getPosition()))
        return;
    // The next edit is measured from here: restored from 5 to 3 and then moved by the user to 7,
    // the widget reports 3 and 7.
    committed[&widget] = position;
    // Sent only when the widget really moved, unlike applyCommand, which sends in either case.
    if (shown->setPositionQuietly(position))
        sendState(*shown);
}

// Picks the code at the sender's position: with codes 10, 20 and 30, position 1 makes the linked
// widget follow 20, while -1 and 3 do nothing.
void DeviceOptionsItemComponent::linkComponent(const juce::String& linkName, const juce::Array<int>& codes,
                                               int position)
{
    if (position < 0 || position >= codes.size())
        return;
    if (auto* widget = findWidget(linkName))
        if (auto* shown = StompdeckWidget::of(*widget))
            shown->follow(codes[position]);
}

void DeviceOptionsItemComponent::dealEvent(juce::Component* widget)
{
    auto* shown = widget != nullptr ? StompdeckWidget::of(*widget) : nullptr;
    if (shown == nullptr)
        return;
    switch (shown->getEvent())
    {
    case StompdeckWidget::Event::choosePreset:
        choosePreset(*shown);
        break;
    case StompdeckWidget::Event::importPreset:
        importPreset();
        break;
    case StompdeckWidget::Event::exportPreset:
        exportPreset();
        break;
    case StompdeckWidget::Event::none:
        break;
    }
}

// Returns true once the preset has been handed on, even if none of its commands matches a widget.
// The model names are compared without regard to case.
bool DeviceOptionsItemComponent::applyPreset(Profile* profile)
{
    if (device == nullptr || profile == nullptr)
        return false;
    if (!profile->devicename.equalsIgnoreCase(device->devicename))
    {
        // Applying it would do nothing: the user is told why.
        Stompdeck::showMessage(
            "Error",
            "This preset is for " +
                (profile->devicename.isEmpty() ? juce::String("no model") : profile->devicename) +
                ", not for " + device->devicename + ".",
            juce::MessageBoxIconType::WarningIcon);
        return false;
    }
    // The handler spreads the preset over all pages and keeps it as one undo step; without it only
    // this page's widgets are set.
    if (presetHandler)
        presetHandler(profile);
    else
        preset(profile);
    return true;
}

void DeviceOptionsItemComponent::choosePreset(StompdeckWidget& list)
{
    const auto path = list.getEventValue();
    if (path.isVoid())
        return;
    juce::File file(path.toString());
    // The profile belongs to this method and ends with it, so handlers may use the pointer only
    // during their call.
    std::unique_ptr<Profile> profile(loadOrReport(file));
    // Nothing stays chosen, so that choosing it again applies it again; a preset not read leaves
    // the list naming the one before.
    list.presetRead(profile != nullptr);
    if (profile == nullptr)
        return;
    if (!applyPreset(profile.get()))
        return;
    // The controller takes one or two control numbers; an entry without any names no control.
    for (const auto* data : profile->datas)
        if (!data->controlvalue.isEmpty())
            CoreController::getInstance()->sendPresetValue(data->controlvalue, data->value);
    // Named last, because the listener takes the positions at this moment as those of the preset.
    named(file.getFileNameWithoutExtension());
}

void DeviceOptionsItemComponent::named(const juce::String& presetName)
{
    if (onPresetNamed)
        onPresetNamed(presetName);
}

// The caller owns the profile returned. On null the user has already been told and the reason is
// in the log, so callers just stop.
Profile* DeviceOptionsItemComponent::loadOrReport(juce::File& file)
{
    juce::String refusal;
    auto* profile = Profile::loadProfile(file, &refusal);
    if (profile == nullptr)
    {
        CoreController::getInstance()->writeToLog("Failed to import " + file.getFullPathName() + ": " +
                                                  refusal + ".");
        Stompdeck::showFailure("Error", "Failed to import file!");
    }
    return profile;
}

// Goes the same way as choosePreset through loadOrReport, applyPreset and named, but takes its
// file from a chooser and does not send the profile's datas.
void DeviceOptionsItemComponent::importPreset()
{
    juce::Component::SafePointer<DeviceOptionsItemComponent> self(this);
    auto file =
        Stompdeck::Dialogs::get().chooseFileToOpen(chooserTitle, presetChooserStart(), chooserPattern);
    // The chooser runs a modal loop: the editor may have been rebuilt meanwhile.
    if (self == nullptr || file == juce::File())
        return;
    CoreController::getInstance()->rememberFolder("preset", file);
    std::unique_ptr<Profile> profile(loadOrReport(file));
    if (profile != nullptr && applyPreset(profile.get()))
        named(file.getFileNameWithoutExtension());
}

void DeviceOptionsItemComponent::exportPreset()
{
    juce::Component::SafePointer<DeviceOptionsItemComponent> self(this);
    const auto file =
        Stompdeck::Dialogs::get().chooseFileToSave(chooserTitle, presetChooserStart(), chooserPattern);
    if (self == nullptr || file == juce::File() || device == nullptr)
        return;
    CoreController::getInstance()->rememberFolder("preset", file);
    auto profile = Profile::createForExport(*device);
    // The handler lets every page add its commands, so the file covers the whole editor and not
    // just the page with the button.
    if (exportHandler)
        exportHandler(profile.get());
    // Written with the extension the import filter looks for (a folder stays a folder, and fails).
    const bool keep = file.hasFileExtension("json") || file.isDirectory();
    // The extension is added, not exchanged: "lead" becomes "lead.json" and "lead.v2" becomes
    // "lead.v2.json", while "lead.json" stays as it is.
    auto path = (keep ? file : file.getSiblingFile(file.getFileName() + ".json")).getFullPathName();
    if (profile->saveProfile(path))
    {
        // Once saved, the settings on show are the preset's own, so they are marked with the
        // file's name.
        named(juce::File(path).getFileNameWithoutExtension());
        Stompdeck::showMessage("Tips", "Export file successfully!", juce::MessageBoxIconType::InfoIcon);
    }
    else
        Stompdeck::showFailure("Error", "Failed to export file!");
}

// Used when no presetHandler is set. It checks the model itself, so a direct call cannot apply
// another model's preset.
void DeviceOptionsItemComponent::preset(Profile* profile)
{
    if (profile == nullptr || device == nullptr || !profile->devicename.equalsIgnoreCase(device->devicename))
        return;
    for (const auto* command : profile->commands)
        applyCommand(*command);
}

void DeviceOptionsItemComponent::applyCommand(const Profile::Command& command)
{
    // Set quietly, then sent whether or not it changed: a value equal to the editor's would
    // otherwise never reach the pedal. The widget's event is not run (a preset never loads one).
    auto* widget = findWidget(command.name);
    auto* shown = widget != nullptr ? StompdeckWidget::of(*widget) : nullptr;
    if (shown == nullptr || !shown->isInPresets())
        return;
    shown->setPositionQuietly(shown->presetPosition(command.value));
    sendState(*shown);
    // Comes after the widget is set, so the change is reported with its old position; while a
    // preset is applied, the editor gathers these reports into one step.
    commit(*widget);
}

// Adds this page's settings to the profile in description order, which is also the order in which
// the commands are later applied. An option with ignorepreset set is left out here, although
// applyCommand would still accept a command naming it.
void DeviceOptionsItemComponent::getParams(Profile* profile)
{
    if (profile == nullptr)
        return;
    for (const auto& line : lines)
        for (const auto& widget : line.components)
        {
            const auto* shown = StompdeckWidget::of(*widget);
            if (shown == nullptr || !shown->isInPresets() || shown->getSetting().ignorepreset != 0)
                continue;
            const auto& option = shown->getSetting();
            // The profile's list owns the new command; the pointer is only used to fill it in.
            auto* command = profile->commands.add(new Profile::Command());
            command->value = shown->getPosition();
            command->name = option.name;
            command->type = option.type;
            command->controlvalue = option.controlvalue;
        }
}

void DeviceOptionsItemComponent::paint(juce::Graphics& g)
{
    const int nameWidth = juce::jmin(getWidth(), 160);
    g.setColour(StompdeckLookAndFeel::divider);
    g.fillRect(0, getHeight() - 2, getWidth(), 2);
    g.setColour(StompdeckLookAndFeel::text);
    // Beside the first row's widgets, which are centred in it.
    const int firstRow = lines.empty() ? getHeight() : juce::jlimit(0, getHeight(), lines.front().height);
    g.drawText(name, 0, 0, nameWidth, firstRow, juce::Justification::centredLeft, true);
}

void DeviceOptionsItemComponent::resized()
{
    const int left = juce::jmin(getWidth(), 160);
    int y = 0;
    for (auto& line : lines)
    {
        // A line gets what is left of the page: with heights 60 and 50 in a page of 90, the second
        // gets 30 and any further line gets none.
        const int rowHeight = juce::jmax(juce::jmin(line.height, getHeight() - y), 0);
        juce::FlexBox row;
        row.flexDirection = juce::FlexBox::Direction::row;
        row.flexWrap = juce::FlexBox::Wrap::noWrap;
        row.justifyContent = juce::FlexBox::JustifyContent::flexStart;
        row.alignItems = juce::FlexBox::AlignItems::center;
        for (int i = 0; i < line.components.size(); ++i)
            row.items.add(juce::FlexItem(*line.components[i])
                              .withWidth(static_cast<float>(line.widths[i]))
                              .withHeight(static_cast<float>(line.heights[i]))
                              .withMargin({0, 0, 0, 20})
                              .withFlex(0, 0));
        // The margin of 20 lies on the left of each widget: with names taking 160, a first widget
        // 80 wide starts at 180 and the next at 280.
        row.performLayout(juce::Rectangle<int>(left, y, juce::jmax(getWidth() - left, 0), rowHeight));
        // A row left without height is not shown: centred on a zero-height row, its widgets
        // would sit over the row above.
        for (auto& widget : line.components)
            widget->setVisible(rowHeight > 0);
        // Has to follow performLayout, since it works from each widget's place in the row.
        alignCaptions(line);
        y += rowHeight;
    }
}

// Brings the captions of a row to one height. A widget at y 10 with its caption at 40 and one at y
// 20 with its caption at 50 have them at 50 and 70 on the page; the smaller wins, so they are set
// to 40 and 30 within their widgets.
void DeviceOptionsItemComponent::alignCaptions(const Line& line)
{
    // The highest caption of the row sets the line the others sit on.
    float top = std::numeric_limits<float>::max();
    for (const auto& component : line.components)
        if (auto* widget = StompdeckWidget::of(*component))
        {
            // Drops the value from the last layout before the natural one is read. A negative
            // natural top takes the widget out of the alignment in both loops, so a row without
            // captions never uses the starting maximum.
            widget->setCaptionTop(-1.0f);
            if (widget->naturalCaptionTop() >= 0.0f)
                top = juce::jmin(top, static_cast<float>(component->getY()) + widget->naturalCaptionTop());
        }
    for (const auto& component : line.components)
        if (auto* widget = StompdeckWidget::of(*component);
            widget != nullptr && widget->naturalCaptionTop() >= 0.0f)
        {
            widget->setCaptionTop(top - static_cast<float>(component->getY()));
            component->repaint();
        }
}
