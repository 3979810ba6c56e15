// The cloud service's firmware, fetched once: the cache first, the service when it is stale.
#include "Cli/CloudFirmware.h"

#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"

namespace Stompdeck::Cli
{
namespace
{
// Gives the cloud client only once it exists, has a secret and has an acceptable address. Each
// lack ends the command with Exit::cloudUnreachable and a message of its own, before a request is
// made.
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

// Asks the service for one model's description, downloads the files if wanted, and stores the
// result. A missing answer or a failed download ends the command, so the caller gets either a
// description with a version or nothing.
CloudFirmware askService(Context& context, const Device& model, bool withFiles)
{
    auto& client = usableCloud(context);
    auto& session = context.session();
    // As the device page asks: a fresh answer for this model.
    client.m_bVersionCodeReady = false;
    client.m_bDownloading = false;
    // Cleared before the request, since the wait for the download reads this flag and would
    // otherwise take an earlier download for this one.
    client.m_bDownloadDone = false;
    client.setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand,
                                model.cloudfamily, model.cloudmodel);
    // The wait is tied to this family and model, so an answer for another model does not end it.
    // It gives up after cloudTimeoutMs.
    const bool answered = session.pumpUntil(
        [&] { return client.hasAnswerFor(model.cloudfamily, model.cloudmodel); }, session.cloudTimeoutMs);
    CloudFirmware firmware;
    auto& description = firmware.description;
    // A timeout leaves the version empty, so it and an answer without a version end in the same
    // failure below.
    description.version = answered ? client.getlatestVersion() : juce::String();
    if (description.version.isEmpty())
        fail("the cloud service did not answer for " + model.devicename + " (" +
                 client.getSettings().baseUrl + ")",
             Exit::cloudUnreachable);
    description.model = model.devicename;
    description.family = model.cloudfamily;
    description.cloudModel = model.cloudmodel;
    description.releaseNote = client.getReleaseNote();
    // Milliseconds cut to whole seconds, the unit isFresh compares in: 1700000000123 becomes
    // 1700000000.
    description.fetchedAt = juce::Time::currentTimeMillis() / 1000;

    if (withFiles)
    {
        said() << "Downloading " << model.devicename << " " << description.version << std::endl;
        client.setNeedDownFW(true);
        const bool done = session.pumpUntil(
            [&]
            {
                // The done flag alone is not enough: the files must also be those of this model
                // and version. An empty list ends the wait too, so a download that brought nothing
                // fails at once instead of running into the timeout.
                return client.m_bDownloadDone.load() &&
                       (client.hasDownloadFor(model.cloudfamily, model.cloudmodel, description.version) ||
                        client.getFirmwareDatas().isEmpty());
            },
            session.cloudTimeoutMs);
        firmware.items = client.getFirmwareDatas();
        // Checked again because the wait also counts as done when the list is empty.
        if (!done || firmware.items.isEmpty() ||
            !client.hasDownloadFor(model.cloudfamily, model.cloudmodel, description.version))
        {
            client.setNeedDownFW(false);
            // The wording of the refusal picks the exit status: one that mentions SHA-256 gives
            // Exit::checksum, anything else Exit::cloudUnreachable. Changing that text in the
            // client changes what scripts see.
            const auto refusal = client.getLastFileRefusal();
            if (refusal.contains("SHA-256"))
                fail("the firmware download was refused: " + refusal + "; nothing was sent to the pedal",
                     Exit::checksum);
            fail("the firmware could not be downloaded" +
                     (refusal.isNotEmpty() ? ": " + refusal : juce::String()),
                 Exit::cloudUnreachable);
        }
    }
    // description refers into firmware, so files set here reach the caller. store works on its own
    // copy, and the file names it makes are therefore read back with find.
    FirmwareCache cache;
    // A description without files keeps the files stored for the same version.
    if (!withFiles)
        if (const auto stored = cache.find(model.cloudfamily, model.cloudmodel);
            stored.has_value() && stored->version == description.version)
            description.files = stored->files;
    // Without a writable cache the command still does its work; the next one asks again.
    if (const auto why = cache.store(description, firmware.items); why.isNotEmpty())
        said() << "stompdeck-cli: warning: the firmware cannot be stored in "
               << cache.getFolder().getFullPathName() << ": " << why << std::endl;
    else if (const auto stored = cache.find(model.cloudfamily, model.cloudmodel))
        description.files = stored->files;
    return firmware;
}
} // namespace

bool isOnCloud(const Device& model)
{
    return model.cloudfamily.isNotEmpty() && model.cloudmodel.isNotEmpty();
}

CloudFirmware newestFirmware(Context& context, const Device& model, bool withFiles, bool askAnyway)
{
    FirmwareCache cache;
    // --refresh and askAnyway skip only this reading of the cache; the service's answer is still
    // stored afterwards.
    if (!context.options.refresh && !askAnyway)
        if (auto stored = cache.find(model.cloudfamily, model.cloudmodel);
            stored.has_value() && FirmwareCache::isFresh(*stored, juce::Time::currentTimeMillis() / 1000))
        {
            CloudFirmware firmware;
            firmware.description = *stored;
            firmware.cached = true;
            if (!withFiles)
                return firmware;
            // Has to start empty, as load takes any text in it for a failure.
            juce::String problem;
            switch (cache.load(*stored, firmware.items, problem))
            {
            case FirmwareCache::Look::found:
                detail() << "Using the stored firmware of " << model.devicename << " " << stored->version
                         << " from " << cache.getFolder().getFullPathName() << std::endl;
                return firmware;
            case FirmwareCache::Look::deleted:
                // Ends the command rather than going on to the service, so the user learns that a
                // stored file was damaged.
                fail("the stored firmware was refused: " + problem +
                         "; it is deleted and nothing was sent to the pedal (the next update downloads it "
                         "again)",
                     Exit::checksum);
            case FirmwareCache::Look::none:
                break; // only the description was stored
            }
        }
    // Reached when the cache was passed over, had no fresh description, or had a description
    // without the files now wanted.
    return askService(context, model, withFiles);
}
} // namespace Stompdeck::Cli
