// check and update --cloud: the UPDATE page's cloud look-up and download, from a terminal, with
// the firmware fetched once for every pedal of a model.
#include "Cli/CloudFirmware.h"
#include "Cli/ParallelUpdates.h"

#include "Controller/CoreController.h"

#include <map>

namespace Stompdeck::Cli
{
namespace
{
// One pedal set against the newest firmware for its model. newer and older are never both true;
// both are false when the first three version parts are equal.
struct Offer
{
    PortPair pair;
    juce::String version; // the pedal's; empty in the boot loader
    juce::String latest;
    juce::String releaseNote;
    bool newer = false; // what the UPDATE page would offer
    bool older = false; // lower than the pedal's version
    bool cached = false;
    juce::int64 fetchedAt = 0;
};

// Works from a version already read and firmware already fetched, so it needs neither the pedal
// nor the network. pair.model must not be null.
Offer offerFor(const PortPair& pair, const juce::String& version, const CloudFirmware& firmware)
{
    Offer offer;
    offer.pair = pair;
    offer.version = version;
    offer.latest = firmware.description.version;
    offer.releaseNote = firmware.description.releaseNote;
    offer.cached = firmware.cached;
    offer.fetchedAt = firmware.description.fetchedAt;
    const auto& model = *pair.model;
    const auto mine = juce::StringArray::fromTokens(offer.version, ".", "");
    const auto offered = juce::StringArray::fromTokens(offer.latest, ".", "");
    // The UPDATE page's rule: a no-reply model and a pedal without a version are always offered it.
    offer.newer = model.updatesWithoutReplies() || offer.version.isEmpty() || isNewerVersion(mine, offered);
    // The same comparison with the sides swapped: a pedal at 1.3.0 offered 1.2.9 gives newer false
    // and older true. A no-reply model or a pedal without a version is already newer, so it is
    // never older.
    offer.older = !offer.newer && isNewerVersion(offered, mine);
    return offer;
}

// Adds the offer to the pedal's own description. A pedal in its boot loader has a null version,
// not an empty text.
juce::var offerJson(const Offer& offer)
{
    auto json = Context::describe(offer.pair);
    auto* object = json.getDynamicObject();
    object->setProperty("version", offer.version.isNotEmpty() ? juce::var(offer.version) : juce::var());
    object->setProperty("latest", offer.latest);
    object->setProperty("updateAvailable", offer.newer);
    object->setProperty("older", offer.older);
    object->setProperty("releaseNote", offer.releaseNote);
    object->setProperty("cached", offer.cached);
    // fetchedAt is in seconds and juce::Time takes milliseconds, so 1000 becomes 1000000; the
    // 64-bit type keeps the product from overflowing.
    object->setProperty("fetched", juce::Time(offer.fetchedAt * 1000).toISO8601(true));
    return json;
}

// Called only for pedals that are not due. An older offer gets here only without --allow-older,
// which is why the text can suggest that option.
juce::String notUpdatedText(const Offer& offer)
{
    return offer.pair.model->devicename + ": version " + offer.version +
           (offer.older ? " is newer than the latest the cloud service offers (" + offer.latest +
                              "); not updated (--allow-older flashes the older one)\n"
                        : juce::String(" is the latest\n"));
}

// The pedals update --cloud works on: the chosen one, or with --all every plugged-in pedal of a
// model the service has firmware for.
juce::Array<PortPair> cloudTargets(Context& context)
{
    // Each pair returned has a model, which the callers dereference unchecked: choosePedal() ends
    // the command without one, and the --all loop tests for null before isOnCloud().
    if (!context.options.all)
    {
        const auto pair = context.choosePedal();
        if (!isOnCloud(*pair.model))
            fail(pair.model->devicename + " has no firmware on the cloud service", Exit::usage);
        return {pair};
    }
    if (context.options.pedal.isNotEmpty())
        fail("--all and --pedal do not go together", Exit::usage);
    juce::Array<PortPair> found;
    for (const auto& pair : context.session().pairs())
        if (pair.model != nullptr && isOnCloud(*pair.model))
            found.add(pair);
    if (found.isEmpty())
        fail("no pedal of a model with firmware on the cloud service is plugged in", Exit::noSuchPedal);
    return found;
}
} // namespace

int checkCommand(Context& context)
{
    // words includes the command itself, so a size of 1 means no arguments.
    if (context.options.words.size() > 1)
        fail("check takes no arguments", Exit::usage);
    const auto pair = context.choosePedal();
    const auto version = context.open(pair);
    // The version is all that is needed from the pedal, so its ports are let go before the
    // firmware look-up.
    context.session().disconnect();
    const auto offer = offerFor(pair, version, newestFirmware(context, *pair.model, false));
    printResult(
        context.options, offerJson(offer),
        offer.pair.model->devicename + ": " +
            (offer.version.isEmpty() ? juce::String("in its boot loader") : "version " + offer.version) +
            ", latest " + offer.latest + (offer.newer ? " (an update is available)" : " (up to date)") +
            (offer.cached ? juce::String(", as stored ") + juce::Time(offer.fetchedAt * 1000).toISO8601(true)
                          : juce::String()) +
            "\n");
    return Exit::ok;
}

// Works in stages: read each version and fetch the firmware, split the pedals into due and up to
// date, then do a dry run, parallel jobs or one update after another. The first stage writes
// nothing, so a pedal that fails to answer there ends the command before any pedal has been
// changed.
int cloudUpdateCommand(Context& context)
{
    if (context.options.words.size() != 1)
        fail("update --cloud takes no file", Exit::usage);
    const auto pedals = cloudTargets(context);

    // Each model's firmware once, each pedal's version read before anything is written.
    std::map<juce::String, CloudFirmware> firmware;
    juce::Array<Offer> offers;
    for (const auto& pair : pedals)
    {
        const auto version = context.open(pair);
        context.session().disconnect();
        // Keyed by the model's name: two pedals of one model lead to one newestFirmware() call and
        // share its result.
        auto found = firmware.find(pair.model->devicename);
        if (found == firmware.end())
            found =
                firmware.emplace(pair.model->devicename, newestFirmware(context, *pair.model, true)).first;
        offers.add(offerFor(pair, version, found->second));
    }

    // An older version is due only with --allow-older. Pedals left out keep their JSON and text
    // for the final report.
    juce::Array<Offer> due;
    juce::Array<juce::var> upToDate;
    juce::String upToDateText;
    for (const auto& offer : offers)
        if (offer.newer || (offer.older && context.options.allowOlder))
            due.add(offer);
        else
        {
            upToDate.add(offerJson(offer));
            upToDateText << notUpdatedText(offer);
        }
    // Without --all there is exactly one offer, so an empty due list means upToDate has one entry
    // and index 0 exists. With --all an empty list goes on to the common report.
    if (due.isEmpty() && !context.options.all)
    {
        printResult(context.options, upToDate[0], upToDateText);
        return Exit::ok;
    }

    // operator[] would insert an empty entry for an unknown name, but the loop above has stored
    // one for each offer. The reference stays valid because a map does not move its entries.
    const auto imageOf = [&](const Offer& offer) -> const CloudFirmware&
    { return firmware[offer.pair.model->devicename]; };
    const auto sourceOf = [&](const Offer& offer)
    { return offer.pair.model->devicename + " " + offer.latest + " from the cloud service"; };
    if (context.options.dryRun)
    {
        DryRun dryRun;
        // The version read above is passed on, so a pedal in normal mode is not opened again. For
        // one in its boot loader it is empty, and add() opens the pedal once more.
        for (const auto& offer : due)
            dryRun.add(context, offer.pair, *imageOf(offer).items.getReference(0).data, sourceOf(offer),
                       offer.version);
        dryRun.print(context.options);
        return Exit::ok;
    }
    juce::Array<PortPair> writes;
    for (const auto& offer : due)
        writes.add(offer.pair);
    // One question covers all the pedals. A single pedal gets its model and version named; several
    // may be of different models, so the wording stays general.
    confirmUpdate(context, writes,
                  due.size() == 1 ? sourceOf(due[0])
                                  : juce::String("the newest firmware from the cloud service"));
    // Each pedal's process takes the image just stored.
    if (context.options.jobs > 1)
        return runParallelUpdates(context, pedalJobs(context, writes, {"update"}), upToDate, upToDateText);

    juce::Array<std::pair<PortPair, UpdateOutcome>> outcomes;
    auto& controller = context.session().controller;
    for (const auto& offer : due)
    {
        const auto& items = imageOf(offer).items;
        // The first loop disconnected each pedal after reading its version, so it has to be opened
        // again before its own update. This also reads the version afresh for the comparison
        // afterwards.
        const auto before = context.open(offer.pair);
        const auto& model = *offer.pair.model;
        outcomes.add(
            {offer.pair, runUpdate(context, offer.pair, before, offer.latest, sourceOf(offer),
                                   [&]
                                   {
                                       // The model decides which way the controller sends the
                                       // image: models that give no replies need the start that
                                       // does not wait for them.
                                       return model.updatesWithoutReplies()
                                                  ? controller.startUpdateFirmwareWithNoReplyFromDevice(items)
                                                  : controller.startUpdateFirmware(items);
                                   })});
    }
    // Up-to-date pedals are reported together with the updated ones, so an --all run accounts for
    // each pedal it chose.
    return reportUpdates(context, outcomes, upToDate, upToDateText);
}
} // namespace Stompdeck::Cli
