// check and update --cloud: the UPDATE page's cloud look-up and download, from a terminal.
#include "Cli/CliContext.h"

#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"

namespace Stompdeck::Cli
{
namespace
{
struct Offer
{
    PortPair pair;
    juce::String version; // the pedal's; empty in the boot loader
    juce::String latest;
    juce::String releaseNote;
    bool newer = false; // what the UPDATE page would offer
    bool older = false; // lower than the pedal's version
};

CorvantaCloud& usableCloud(Context& context)
{
    auto* client = context.session().controller.cloud();
    if (client == nullptr)
        fail("the cloud client is not available", Exit::cloudUnreachable);
    const auto& settings = client->getSettings();
    if (!settings.hasSecret())
        fail("the cloud service is not configured: no client secret (" +
                 juce::String(CloudSettings::clientSecretVariable) + ", or \"" +
                 CloudSettings::clientSecretKey + "\" in " +
                 CloudSettings::getDefaultFile().getFullPathName() + ")",
             Exit::cloudUnreachable);
    if (!settings.isBaseUrlAcceptable())
        fail("the cloud service's address must be https (plain http only to this computer): " +
                 settings.baseUrl,
             Exit::cloudUnreachable);
    return *client;
}

Offer askCloud(Context& context)
{
    Offer offer;
    offer.pair = context.choosePedal();
    offer.version = context.open(offer.pair);
    auto& client = usableCloud(context);
    const auto& model = *offer.pair.model;
    // As the device page asks: a fresh answer for this model.
    client.m_bVersionCodeReady = false;
    client.m_bDownloading = false;
    client.m_bDownloadDone = false;
    client.setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand,
                                model.cloudfamily, model.cloudmodel);
    auto& session = context.session();
    const bool answered = session.pumpUntil(
        [&] { return client.hasAnswerFor(model.cloudfamily, model.cloudmodel); }, session.cloudTimeoutMs);
    offer.latest = answered ? client.getlatestVersion() : juce::String();
    if (offer.latest.isEmpty())
        fail("the cloud service did not answer for " + model.devicename + " (" +
                 client.getSettings().baseUrl + ")",
             Exit::cloudUnreachable);
    offer.releaseNote = client.getReleaseNote();
    // The UPDATE page's rule: a no-reply model and a pedal without a version are always offered it.
    offer.newer = model.updatesWithoutReplies() || offer.version.isEmpty() ||
                  isNewerVersion(juce::StringArray::fromTokens(offer.version, ".", ""),
                                 juce::StringArray::fromTokens(offer.latest, ".", ""));
    offer.older = !offer.newer && isNewerVersion(juce::StringArray::fromTokens(offer.latest, ".", ""),
                                                 juce::StringArray::fromTokens(offer.version, ".", ""));
    return offer;
}

juce::var offerJson(const Offer& offer)
{
    auto json = Context::describe(offer.pair);
    auto* object = json.getDynamicObject();
    object->setProperty("version", offer.version.isNotEmpty() ? juce::var(offer.version) : juce::var());
    object->setProperty("latest", offer.latest);
    object->setProperty("updateAvailable", offer.newer);
    object->setProperty("older", offer.older);
    object->setProperty("releaseNote", offer.releaseNote);
    return json;
}
} // namespace

int checkCommand(Context& context)
{
    if (context.options.words.size() > 1)
        fail("check takes no arguments", Exit::usage);
    const auto offer = askCloud(context);
    context.session().disconnect();
    printResult(
        context.options, offerJson(offer),
        offer.pair.model->devicename + ": " +
            (offer.version.isEmpty() ? juce::String("in its boot loader") : "version " + offer.version) +
            ", latest " + offer.latest + (offer.newer ? " (an update is available)" : " (up to date)") +
            "\n");
    return Exit::ok;
}

int cloudUpdateCommand(Context& context)
{
    if (context.options.words.size() != 1)
        fail("update --cloud takes no file", Exit::usage);
    if (context.options.all)
        fail("--all goes with a file, not with --cloud", Exit::usage);
    const auto offer = askCloud(context);
    if (!offer.newer && !(offer.older && context.options.allowOlder))
    {
        context.session().disconnect();
        printResult(context.options, offerJson(offer),
                    offer.pair.model->devicename + ": version " + offer.version +
                        (offer.older ? " is newer than the latest the cloud service offers (" + offer.latest +
                                           "); not updated (--allow-older flashes the older one)\n"
                                     : juce::String(" is the latest\n")));
        return Exit::ok;
    }

    auto& client = usableCloud(context);
    const auto& model = *offer.pair.model;
    said() << "Downloading " << model.devicename << " " << offer.latest << std::endl;
    client.setNeedDownFW(true);
    auto& session = context.session();
    const bool done = session.pumpUntil(
        [&]
        {
            return client.m_bDownloadDone.load() &&
                   (client.hasDownloadFor(model.cloudfamily, model.cloudmodel, offer.latest) ||
                    client.getFirmwareDatas().isEmpty());
        },
        session.cloudTimeoutMs);
    const auto items = client.getFirmwareDatas();
    if (!done || items.isEmpty() || !client.hasDownloadFor(model.cloudfamily, model.cloudmodel, offer.latest))
    {
        client.setNeedDownFW(false);
        const auto refusal = client.getLastFileRefusal();
        if (refusal.contains("SHA-256"))
            fail("the firmware download was refused: " + refusal + "; nothing was sent to the pedal",
                 Exit::checksum);
        fail("the firmware could not be downloaded" +
                 (refusal.isNotEmpty() ? ": " + refusal : juce::String()),
             Exit::cloudUnreachable);
    }

    if (!approveUpdates(context, {offer.pair}, *items.getReference(0).data,
                        model.devicename + " " + offer.latest,
                        offer.version.isNotEmpty() ? offer.version : juce::String()))
        return Exit::ok;
    auto& controller = session.controller;
    const auto outcome =
        runUpdate(context, offer.pair, offer.version, offer.latest, model.devicename + " " + offer.latest,
                  [&]
                  {
                      if (model.updatesWithoutReplies())
                          controller.startUpdateFirmwareWithNoReplyFromDevice(items);
                      else
                          controller.startUpdateFirmware(items);
                  });
    return reportUpdates(context, {{offer.pair, outcome}});
}
} // namespace Stompdeck::Cli
