// set NAME VALUE and preset apply FILE: controls by the names of the model's description.
#include "Cli/CliContext.h"

#include "Catalogue/OptionValue.h"
#include "Catalogue/Profile.h"
#include "Controller/CoreController.h"

#include <iostream>

namespace Stompdeck::Cli
{
namespace
{
// A pedal in its boot loader is refused here, before its port is opened, for both set and preset
// apply.
PortPair settingsPedal(Context& context)
{
    const auto pair = context.choosePedal();
    if (pair.bootLoader)
        fail(pair.input.name + " is in its boot loader: update it first", Exit::failed);
    return pair;
}

// Walks the items, lines and options of the model's description and leaves out the options whose
// kind is none. It serves the message for an unknown parameter name.
juce::String settingNames(const Device& device)
{
    juce::StringArray names;
    for (const auto* item : device.general)
        for (const auto* line : item->lines)
            for (const auto* option : line->options)
                if (OptionValue::kindOf(*option) != OptionValue::Kind::none)
                    names.add(option->name);
    return names.joinIntoString(", ");
}

// The option points into the model's description, so the device must outlive the list. The
// position is what parsePosition returned, in the form sendControl takes.
struct Setting
{
    const Device::Option* option;
    double position;
};

// Sends every setting, then lets the sends leave before the ports close.
void sendAll(Context& context, const PortPair& pair, const juce::Array<Setting>& settings)
{
    // Both callers have checked every value by now, so nothing that could refuse a value remains
    // once the port is open.
    context.open(pair);
    auto& session = context.session();
    // Sent in list order; if a preset names a control twice, the later value is the last to go
    // out.
    for (const auto& setting : settings)
        session.controller.sendControl(*setting.option, setting.position);
    // A version query after them is answered only once they have all arrived.
    if (session.waitForVersion(true, session.replyWaitMs()).isEmpty())
        fail(pair.input.name + " stopped answering", Exit::noAnswer);
}

// The word count includes "set", so a name or value with a space in it has to be quoted in the
// shell to stay one word.
int setCommand(Context& context)
{
    const auto& words = context.options.words;
    if (words.size() != 3)
        fail("usage: set NAME VALUE", Exit::usage);
    // The pedal is chosen before the name is looked up, because the valid names depend on its
    // model.
    const auto pair = settingsPedal(context);
    const auto* option = OptionValue::findSetting(*pair.model, words[1]);
    if (option == nullptr)
        fail("unknown parameter \"" + words[1] + "\" for " + pair.model->devicename +
                 "; its parameters: " + settingNames(*pair.model),
             Exit::usage);
    juce::String problem;
    // The position may be used only when problem is still empty afterwards; the number alone does
    // not show a failure.
    const double position = OptionValue::parsePosition(*option, words[2], problem);
    if (problem.isNotEmpty())
        fail(problem, Exit::usage);
    sendAll(context, pair, {{option, position}});
    std::cerr << pair.model->devicename << ": " << option->name << " set to " << words[2] << std::endl;
    return Exit::ok;
}

// Loads the file, compares its model with the pedal's, turns each command into a Setting and only
// then sends the list.
int applyPreset(Context& context)
{
    const auto& words = context.options.words;
    if (words.size() != 3)
        fail("usage: preset apply FILE", Exit::usage);
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile(words[2]);
    if (!file.existsAsFile())
        fail(words[2] + ": no such file", Exit::badFile);
    // The unique_ptr owns the loaded profile and frees it also when one of the fail calls below
    // throws.
    std::unique_ptr<Profile> profile(Profile::loadProfile(file));
    if (profile == nullptr)
        fail(words[2] + ": not a preset file (a JSON object of at most 1 MB)", Exit::badFile);
    const auto pair = settingsPedal(context);
    const auto& model = *pair.model;
    // Upper and lower case do not matter here. A preset that names no model is refused as well,
    // with a message that says so.
    if (!profile->devicename.equalsIgnoreCase(model.devicename))
        fail(words[2] + ": this preset is for " +
                 (profile->devicename.isEmpty() ? juce::String("no model") : profile->devicename) +
                 ", not for " + model.devicename,
             Exit::badFile);

    // Every value is checked before the first is sent: a preset goes out whole or not at all.
    juce::Array<Setting> settings;
    for (const auto* command : profile->commands)
    {
        const auto* option = OptionValue::findSetting(model, command->name);
        // An unknown control is reported and left out, but a bad value below ends the command.
        // With ten commands of which one is unknown, nine settings are sent.
        if (option == nullptr)
        {
            std::cerr << "stompdeck-cli: " << words[2] << ": \"" << command->name << "\" is not a control of "
                      << model.devicename << "; left out" << std::endl;
            continue;
        }
        juce::String problem;
        // The stored value is turned into text first, so it goes through the same range and name
        // checks as a value typed for set.
        const double position = OptionValue::parsePosition(*option, juce::String(command->value), problem);
        if (problem.isNotEmpty())
            fail(words[2] + ": " + problem, Exit::badFile);
        settings.add({option, position});
    }
    // The list may be empty when no control was known; the pedal is then still opened and asked
    // for its version, and 0 settings are reported.
    sendAll(context, pair, settings);
    std::cerr << model.devicename << ": " << settings.size() << " settings applied from "
              << file.getFileName() << std::endl;
    return Exit::ok;
}
} // namespace

// Called for both "set" and "preset"; whatever is not "set" is treated as preset.
int settingsCommand(Context& context)
{
    const auto& words = context.options.words;
    if (words[0] == "set")
        return setCommand(context);
    // The subcommand alone decides here; applyPreset checks for the file name itself, so "preset
    // apply" without one gets its usage message.
    if (words.size() >= 2 && words[1] == "apply")
        return applyPreset(context);
    if (words.size() >= 2 && words[1] == "export")
        fail("preset export is not available: the pedal cannot be asked for its settings", Exit::usage);
    fail("usage: preset apply FILE", Exit::usage);
}
} // namespace Stompdeck::Cli
