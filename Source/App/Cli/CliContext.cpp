/*
 * Gives a command its models, its MIDI session and its way of printing. The session is made on
 * first use, so a command that touches no pedal never needs the MIDI system. Usually a command
 * takes a pair from choosePedal(), passes it to open() for the version and ends with
 * printResult(). Problems on the way end the command through fail(), so callers have no error
 * values to check.
 */
#include "Cli/CliContext.h"

#include "Catalogue/ModelFolders.h"
#include "Controller/CoreController.h"
#include "Catalogue/ModelLoading.h"

#include <iostream>

namespace Stompdeck::Cli
{
// The environment is kept by reference and must outlive the context.
Context::Context(const Environment& e, Options o) : environment(e), options(std::move(o))
{
    Stompdeck::loadDevices(ModelFolders::searchFolders(), devices);
}

Context::~Context()
{
    // The session was built on these models, so it must go first. Left to the members' own
    // destruction, it would go only after the loop below had deleted them.
    pedals.reset();
    for (auto* device : devices)
        delete device;
}

PedalSession& Context::session()
{
    if (pedals == nullptr)
    {
        auto& platform = environment.platform != nullptr ? *environment.platform : MidiPlatform::getDefault();
        if (const auto why = platform.describeUnavailable(); why.isNotEmpty())
            fail(why, Exit::failed);
        pedals = std::make_unique<PedalSession>(platform, devices);
        // Tuning comes before the wait for ports, so that changed settings are in place from the
        // first wait on.
        if (environment.tune)
            environment.tune(*pedals);
        if (!pedals->waitForPorts())
            fail("the list of MIDI ports did not arrive", Exit::failed);
    }
    return *pedals;
}

namespace
{
// Port identifiers are listed because names can be equal, while --pedal also accepts an
// identifier.
juce::String describeChoices(const juce::Array<PortPair>& pairs)
{
    juce::StringArray lines;
    for (const auto& pair : pairs)
        lines.add("  " + pair.input.name + " (" + pair.input.identifier +
                  (pair.identity.isLasting() ? ", " + pair.identity.toString() : juce::String()) + ")");
    return lines.joinIntoString("\n");
}

// Port identifiers must match exactly; port and model names ignore case. A model name fits every
// pedal of that model, so several pairs can match.
bool matches(const PortPair& pair, const juce::String& wanted)
{
    return pair.input.identifier == wanted || pair.output.identifier == wanted ||
           pair.identity.isNamedBy(wanted) || pair.input.name.equalsIgnoreCase(wanted) ||
           (pair.model != nullptr && (pair.model->devicename.equalsIgnoreCase(wanted) ||
                                      pair.model->dfuname.equalsIgnoreCase(wanted)));
}
} // namespace

PortPair Context::choosePedal()
{
    const auto all = session().pairs();
    juce::Array<PortPair> found;
    // Without --pedal, ports of unknown models are passed over and cannot make the choice
    // ambiguous. With it they can match, and the check further down then names the port.
    for (const auto& pair : all)
        if (options.pedal.isEmpty() ? pair.model != nullptr : matches(pair, options.pedal))
            found.add(pair);
    if (found.isEmpty())
        fail(options.pedal.isEmpty() ? juce::String("no pedal of a known model is plugged in")
                                     : "no pedal matches \"" + options.pedal + "\"",
             Exit::noSuchPedal);
    if (found.size() > 1)
        fail(juce::String(found.size()) + " pedals " +
                 (options.pedal.isEmpty() ? juce::String("are plugged in")
                                          : "match \"" + options.pedal + "\"") +
                 "; choose one with --pedal PORT-ID:\n" + describeChoices(found),
             Exit::usage);
    if (found[0].model == nullptr)
        fail("\"" + found[0].input.name + "\" is not a pedal of a known model", Exit::noSuchPedal);
    return found[0];
}

// On return the ports are still open; the caller disconnects or goes on to the update.
juce::String Context::open(const PortPair& pair)
{
    auto& pedal = session();
    if (!pedal.connect(pair))
        fail("cannot open the ports of " + pair.input.name + " (another program may be using them)",
             Exit::failed);
    if (pair.bootLoader)
        return {};
    const auto version = pedal.waitForVersion(false, pedal.replyWaitMs());
    if (version.isEmpty())
        fail(pair.input.name + " did not answer the version query", Exit::noAnswer);
    return version;
}

// Each key is present for every pedal, with null for an unknown identity or model, so scripts can
// rely on the same shape.
juce::var Context::describe(const PortPair& pair)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("name", pair.input.name);
    object->setProperty("input", pair.input.identifier);
    object->setProperty("output", pair.output.identifier);
    object->setProperty("id", pair.identity.isKnown() ? juce::var(pair.identity.toString()) : juce::var());
    object->setProperty("model", pair.model != nullptr ? juce::var(pair.model->devicename) : juce::var());
    object->setProperty("mode", pair.model != nullptr ? juce::var(modeName(pair)) : juce::var());
    return object;
}

void printResult(const Options& options, const juce::var& json, const juce::String& text)
{
    // Plain text is written as it stands, so callers end it with their own new line; the JSON text
    // gets one here.
    if (options.json)
        results() << juce::JSON::toString(json, false) << std::endl;
    else
        results() << text << std::flush;
}
} // namespace Stompdeck::Cli
