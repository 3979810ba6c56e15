// The commands that only read: list and version.
#include "Cli/CliContext.h"

#include "Controller/CoreController.h"

namespace Stompdeck::Cli
{
// Takes one reading of the port pairs and builds the text and the JSON from it side by side, so
// both describe the same moment. No pedal is opened.
int listCommand(Context& context)
{
    if (context.options.words.size() > 1)
        fail("list takes no arguments", Exit::usage);
    const auto pairs = context.session().pairs();

    juce::Array<juce::var> ports;
    juce::String text = pairs.isEmpty() ? "No MIDI ports.\n" : "MIDI ports:\n";
    for (const auto& pair : pairs)
    {
        ports.add(Context::describe(pair));
        // The model is null for a port pair that was not recognised; the test keeps both the name
        // and the mode from being asked for then. Such a pair is still listed, with its port
        // identifiers.
        text << "  " << pair.input.name << "  "
             << (pair.model != nullptr ? pair.model->devicename + " (" + Context::modeName(pair) + ")"
                                       : juce::String("not a known pedal"))
             << "  input " << pair.input.identifier << "  output " << pair.output.identifier;
        // A pair whose identity is not known simply gets no id column in the text.
        if (pair.identity.isKnown())
            text << "  id " << pair.identity.toString();
        text << "\n";
    }

    juce::Array<juce::var> models;
    text << "Known models:\n";
    // These are all the loaded models, plugged in or not, each with the folder it was read from.
    for (auto* device : context.devices)
    {
        auto* model = new juce::DynamicObject();
        model->setProperty("name", device->devicename);
        model->setProperty("bootLoaderName", device->dfuname);
        model->setProperty("folder", device->folder.getFullPathName());
        models.add(model);
        text << "  " << device->devicename << "  " << device->folder.getFullPathName() << "\n";
    }
    auto* result = new juce::DynamicObject();
    result->setProperty("ports", ports);
    result->setProperty("models", models);
    printResult(context.options, result, text);
    return Exit::ok;
}

// Picks one pedal, opens it and reports the version that opening returned, as text and as four
// numbers.
int versionCommand(Context& context)
{
    if (context.options.words.size() > 1)
        fail("version takes no arguments", Exit::usage);
    const auto pair = context.choosePedal();
    // Tested before the port is opened, because a pedal in its boot loader has no version to give.
    if (pair.bootLoader)
        fail(pair.input.name + " is in its boot loader: it tells no version until it is updated "
                               "(\"stompdeck-cli update FILE.syx\")",
             Exit::failed);
    const auto version = context.open(pair);
    // Read after open, from the controller of the same session, so that the code belongs to the
    // pedal just opened.
    const auto code = context.session().controller.getFirmwareVersionCode();

    // The pedal's description serves as the result object: getDynamicObject returns the same
    // shared object both times, so the two version properties are added beside the ones already
    // there.
    auto result = Context::describe(pair);
    result.getDynamicObject()->setProperty("version", version);
    result.getDynamicObject()->setProperty("versionCode",
                                           juce::Array<juce::var>{code[0], code[1], code[2], code[3]});
    printResult(context.options, result, pair.model->devicename + " " + version + "\n");
    return Exit::ok;
}
} // namespace Stompdeck::Cli
