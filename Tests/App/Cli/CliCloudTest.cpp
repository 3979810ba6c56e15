/*
 * Runs the cloud commands check, update --cloud, refresh and download against a local
 * CloudService, with pedals described in a short text, and judges them by exit status, output and
 * what the pedals received. startService() has to come first, because cli() asks the running
 * service for its address. Runs through cached() share one home folder, so what one run stores is
 * there for the next, even after service.reset() has taken the service away. A firmwarePackets
 * count of 0 is the sign that a pedal was left alone.
 */
#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"
#include "Support/CloudService.h"

namespace Exit = Stompdeck::Cli::Exit;

// check and update --cloud against the local cloud service, with the KV-20 firmware 1.3.0 on it.
class CliCloud : public ::testing::Test
{
protected:
    // Must stay declared before home, which is built from it.
    juce::File folder = uniqueTempFolder("cli-cloud");
    // Null until startService(). Tests go offline by resetting it.
    std::unique_ptr<CloudService> service;

    // faults is JSON text placed as it stands into the service's configuration. Whatever image is
    // given, it is offered as version 1.3.0 under the name KV-20-1.3.0.syx. The ASSERT macros need
    // a void function and leave only this method when they fail.
    void startService(const juce::String& faults = "[]", juce::File image = {})
    {
        // The service's key is put together from the shipped model's cloudfamily and cloudmodel,
        // so it follows any change to them.
        const auto model = shippedModel("KV-20");
        // An empty File means that the caller gave no image.
        if (image == juce::File())
            image = firmwareFor("KV-20");
        const auto config =
            juce::JSON::parse(R"({"firmware": {"aldmere/)" + model->cloudfamily + "/" + model->cloudmodel +
                              R"(": {"version": "1.3.0",
            "files": [{"name": "KV-20-1.3.0.syx", "path": ")" +
                              image.getFullPathName() + R"("}]}}, "faults": )" + faults + "}");
        // Text that does not parse, such as a malformed faults argument, gives no object and is
        // caught here.
        ASSERT_TRUE(config.isObject());
        service = std::make_unique<CloudService>(folder.getChildFile("service"), config);
        ASSERT_TRUE(service->start());
    }

    // Runs that share one user's cache, the service's address kept after it stopped.
    juce::File home = folder.getChildFile("home");
    juce::String baseUrl;
    CliResult cached(const std::vector<std::string>& arguments, const std::string& pedals = "KV-20")
    {
        // The address is noted while there is a service to ask. After a reset the last one is
        // still passed on, so the run tries a service that no longer answers.
        if (service != nullptr)
            baseUrl = service->getBaseUrl();
        // XDG_CACHE_HOME is given no value so that the cache falls under HOME, which is where
        // cacheFolder() looks.
        return runCli(arguments, pedals,
                      {{"STOMPDECK_CLOUD_BASE_URL", baseUrl.toStdString()},
                       {"STOMPDECK_CLOUD_CLIENT_SECRET", CloudService::testSecret().toStdString()},
                       {"HOME", path(home)},
                       {"XDG_CACHE_HOME", std::nullopt}});
    }
    juce::File cacheFolder() const { return home.getChildFile(".cache/Stompdeck/firmware"); }

    // Needs a started service, since the pointer is used unchecked. Unlike cached(), it passes no
    // home folder, so tests that build on an earlier run's cache use the other method.
    CliResult cli(const std::vector<std::string>& arguments, const std::string& pedals = "KV-20")
    {
        return runCli(arguments, pedals,
                      {{"STOMPDECK_CLOUD_BASE_URL", service->getBaseUrl().toStdString()},
                       {"STOMPDECK_CLOUD_CLIENT_SECRET", CloudService::testSecret().toStdString()}});
    }
};

TEST_F(CliCloud, CheckComparesTheLatestWithThePedalsVersion)
{
    startService();
    const auto newer = cli({"check", "--json"});
    ASSERT_EQ(newer.status(), Exit::ok) << newer.err();
    EXPECT_EQ(newer.json["version"].toString(), "1.2.3");
    EXPECT_EQ(newer.json["latest"].toString(), "1.3.0");
    EXPECT_TRUE(static_cast<bool>(newer.json["updateAvailable"]));
    // A check only reads the version; no firmware may reach the pedal.
    EXPECT_EQ(static_cast<int>(newer.pedal(0)["firmwarePackets"]), 0);

    const auto same = cli({"check"}, "KV-20:version=0.1.3.0");
    ASSERT_EQ(same.status(), Exit::ok) << same.err();
    EXPECT_EQ(same.out(), "KV-20: version 1.3.0, latest 1.3.0 (up to date)\n");
}

TEST_F(CliCloud, UpdateDownloadsChecksAndUpdates)
{
    startService();
    const auto result = cli({"update", "--cloud", "--json"});
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    const auto& one = result.json["results"][0];
    EXPECT_EQ(one["result"].toString(), "updated");
    EXPECT_EQ(one["versionAfter"].toString(), "1.3.0");
    // Read from the pedal itself, so the success does not rest on the command's report alone.
    EXPECT_EQ(result.pedal(0)["version"].toString(), "0.1.3.0");
}

// The pedal back on another version than the service's: exit 1 and the application's words.
TEST_F(CliCloud, APedalBackOnAnotherVersionThanTheServicesExitsWith1)
{
    startService();
    const auto result = cli({"update", "--cloud", "--json"}, "KV-20:after=0.1.5.0");
    EXPECT_EQ(result.status(), Exit::failed) << result.err();
    const auto& one = result.json["results"][0];
    EXPECT_EQ(one["result"].toString(), "other version") << result.out();
    EXPECT_EQ(one["versionAfter"].toString(), "1.5.0");
    EXPECT_TRUE(result.err().contains(
        "The update finished, but the pedal reports firmware version 1.5.0 instead of 1.3.0."))
        << result.err();
}

TEST_F(CliCloud, AChecksumMismatchIsRefusedBeforeAnythingIsSent)
{
    // This fault makes the file and its SHA-256 disagree, so the run has to stop between download
    // and sending.
    startService(R"([{"target": "file", "mode": "wrongchecksum"}])");
    const auto result = cli({"update", "--cloud"});
    EXPECT_EQ(result.status(), Exit::checksum) << result.err();
    EXPECT_TRUE(result.err().contains("SHA-256")) << result.err();
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 0);
}

// A download that passes its checksum but holds no message for the pedal starts nothing, and says so.
TEST_F(CliCloud, ADownloadWithoutFirmwareMessagesFailsAndSendsNothing)
{
    const auto text = folder.getChildFile("not-firmware.syx");
    ASSERT_TRUE(text.replaceWithText("no firmware in here"));
    // The service describes this very file, so its checksum fits and the refusal must come from
    // the content: the exit code is failed, not checksum.
    startService("[]", text);
    const auto result = cli({"update", "--cloud", "--json"});
    EXPECT_EQ(result.status(), Exit::failed) << result.err();
    EXPECT_TRUE(result.err().contains("the update could not start")) << result.err();
    // Only "updated" is ruled out; the exact word for this outcome is left open.
    EXPECT_NE(result.json["results"][0]["result"].toString(), "updated") << result.out();
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 0);
}

TEST_F(CliCloud, NoServiceOrNoSecretIsUnreachable)
{
    startService();
    // The service is running and its address is given, so the missing secret is the only reason to
    // fail.
    const auto noSecret =
        runCli({"check"}, "KV-20", {{"STOMPDECK_CLOUD_BASE_URL", service->getBaseUrl().toStdString()}});
    EXPECT_EQ(noSecret.status(), Exit::cloudUnreachable);
    EXPECT_TRUE(noSecret.err().contains("no client secret")) << noSecret.err();

    // The reverse case: the secret is there but nothing answers at the address. Both end with the
    // same exit code, so the message has to tell them apart.
    const auto closed = runCli({"update", "--cloud"}, "KV-20",
                               {{"STOMPDECK_CLOUD_BASE_URL", "http://127.0.0.1:9/api/v2"},
                                {"STOMPDECK_CLOUD_CLIENT_SECRET", CloudService::testSecret().toStdString()}});
    EXPECT_EQ(closed.status(), Exit::cloudUnreachable);
    EXPECT_TRUE(closed.err().contains("did not answer")) << closed.err();
    EXPECT_EQ(static_cast<int>(closed.pedal(0)["firmwarePackets"]), 0);
}

// A pedal newer than the service's latest keeps its firmware unless --allow-older is given; with
// --dry-run the download is checked and nothing is sent.
TEST_F(CliCloud, AnOlderVersionNeedsAllowOlderAndADryRunSendsNothing)
{
    startService();
    const auto kept = cli({"update", "--cloud", "--json"}, "KV-20:version=0.1.4.0");
    // Keeping the newer firmware counts as success, not as an error.
    ASSERT_EQ(kept.status(), Exit::ok) << kept.err();
    EXPECT_TRUE(static_cast<bool>(kept.json["older"])) << kept.out();
    EXPECT_EQ(static_cast<int>(kept.pedal(0)["firmwarePackets"]), 0);
    // The same run without --json, because the hint is looked for in the plain text.
    const auto said = cli({"update", "--cloud"}, "KV-20:version=0.1.4.0");
    EXPECT_TRUE(said.out().contains("(--allow-older flashes the older one)")) << said.out();

    const auto dry =
        cli({"update", "--cloud", "--allow-older", "--dry-run", "--json"}, "KV-20:version=0.1.4.0");
    ASSERT_EQ(dry.status(), Exit::ok) << dry.err();
    EXPECT_TRUE(static_cast<bool>(dry.json["dryRun"])) << dry.out();
    // The count of messages that would have been sent, taken from the checked image; the pedal's
    // own count below stays 0.
    EXPECT_EQ(static_cast<int>(dry.json["results"][0]["packets"]),
              static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(dry.json["results"][0]["versionBefore"].toString(), "1.4.0");
    EXPECT_EQ(static_cast<int>(dry.pedal(0)["firmwarePackets"]), 0);
    EXPECT_EQ(dry.pedal(0)["version"].toString(), "0.1.4.0");

    // The same command without --dry-run does flash 1.3.0, which shows that only that switch held
    // the pedal at 1.4.0 above.
    const auto older = cli({"update", "--cloud", "--allow-older", "--json"}, "KV-20:version=0.1.4.0");
    ASSERT_EQ(older.status(), Exit::ok) << older.err();
    EXPECT_EQ(older.json["results"][0]["versionAfter"].toString(), "1.3.0") << older.out();
    EXPECT_EQ(older.pedal(0)["version"].toString(), "0.1.3.0");
}

// Fetched once, then offline: refresh stores the description and the file; with the service gone,
// check and update --cloud --all work from the cache, for every pedal of the model.
TEST_F(CliCloud, RefreshThenCheckAndUpdateEveryPedalOffline)
{
    startService();
    const auto refresh = cached({"refresh", "--json"}, "");
    ASSERT_EQ(refresh.status(), Exit::noSuchPedal) << refresh.err(); // no pedal, no model named
    // With no pedal attached, the name on the command line is what selects the model.
    const auto stored = cached({"refresh", "KV-20", "--json"}, "");
    ASSERT_EQ(stored.status(), Exit::ok) << stored.err();
    EXPECT_EQ(stored.json["models"][0]["version"].toString(), "1.3.0") << stored.out();
    EXPECT_EQ(stored.json["models"][0]["files"].size(), 1);
    // One request in total: the refused refresh fetched no file and the second fetched it once.
    EXPECT_EQ(service->getRequests("file").size(), 1);
    // From here on, whatever succeeds must come from the cache.
    service.reset();

    const auto check = cached({"check", "--json"});
    ASSERT_EQ(check.status(), Exit::ok) << check.err();
    EXPECT_EQ(check.json["latest"].toString(), "1.3.0");
    EXPECT_TRUE(static_cast<bool>(check.json["cached"]));
    // --refresh insists on asking the service, so the stored description does not stand in for it.
    const auto asked = cached({"check", "--refresh"});
    EXPECT_EQ(asked.status(), Exit::cloudUnreachable) << asked.err();

    const auto all = cached({"update", "--cloud", "--all", "--json"},
                            "KV-20:usb=1-1,KV-20:usb=1-2:version=0.1.3.0,KV-20:usb=1-3");
    ASSERT_EQ(all.status(), Exit::ok) << all.err();
    // Three pedals, but the middle one already has 1.3.0 and goes to upToDate. results[1] is
    // therefore the third pedal, while pedal(1) below counts in the order of the description and
    // is the middle one.
    ASSERT_EQ(all.json["results"].size(), 2) << all.out();
    EXPECT_EQ(all.json["results"][0]["id"].toString(), "usb-1-1");
    EXPECT_EQ(all.json["results"][1]["id"].toString(), "usb-1-3");
    EXPECT_EQ(all.json["upToDate"][0]["id"].toString(), "usb-1-2");
    for (const int pedal : {0, 2})
        EXPECT_EQ(all.pedal(pedal)["version"].toString(), "0.1.3.0");
    EXPECT_EQ(static_cast<int>(all.pedal(1)["firmwarePackets"]), 0);
    const auto history = cached({"history", "--json"}, "");
    // One entry for each pedal that was flashed; the one already up to date leaves none. The
    // history was read before the run with --jobs, so that run's updates are not in it.
    ASSERT_EQ(history.json["entries"].size(), 2) << history.out();
    // The same with a process per pedal: each takes the stored image, none asks the service.
    const auto jobs = cached({"update", "--cloud", "--all", "--jobs", "2", "--json"},
                             "KV-20:usb=2-1,KV-20:usb=2-2:version=0.1.3.0,KV-20:usb=2-3");
    ASSERT_EQ(jobs.status(), Exit::ok) << jobs.err();
    ASSERT_EQ(jobs.json["results"].size(), 2) << jobs.out();
    // The results keep the order of the pedals, whichever process finishes first.
    EXPECT_EQ(jobs.json["results"][1]["id"].toString(), "usb-2-3");
    EXPECT_EQ(jobs.json["results"][1]["versionAfter"].toString(), "1.3.0");
    EXPECT_EQ(jobs.json["upToDate"][0]["id"].toString(), "usb-2-2");
    // The source is still "cloud" although the image came from the cache, and the file keeps the
    // name the service gave it.
    EXPECT_EQ(history.json["entries"][0]["source"].toString(), "cloud");
    EXPECT_EQ(history.json["entries"][0]["file"].toString(), "KV-20-1.3.0.syx");
}

// A stored file whose checksum no longer matches is refused and deleted, with nothing sent.
TEST_F(CliCloud, AStoredFileThatNoLongerMatchesIsRefusedAndDeleted)
{
    startService();
    ASSERT_EQ(cached({"refresh", "KV-20"}, "").status(), Exit::ok);
    const auto files = cacheFolder().findChildFiles(juce::File::findFiles, false, "*.syx");
    ASSERT_EQ(files.size(), 1);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(files[0].loadFileAsData(bytes));
    // Flipping one bit changes the content but not the size, so only the checksum can reveal it.
    static_cast<char*>(bytes.getData())[10] ^= 0x01;
    ASSERT_TRUE(files[0].replaceWithData(bytes.getData(), bytes.getSize()));
    // Without a service the damaged file cannot be replaced by a fresh download.
    service.reset();

    const auto refused = cached({"update", "--cloud", "--json"});
    EXPECT_EQ(refused.status(), Exit::checksum) << refused.err();
    EXPECT_EQ(refused.json["error"]["reason"].toString(), "checksum");
    EXPECT_TRUE(refused.err().contains("does not match its SHA-256 checksum")) << refused.err();
    EXPECT_EQ(static_cast<int>(refused.pedal(0)["firmwarePackets"]), 0);
    // files holds paths found before the run, so this asks whether that same file is still on
    // disk.
    EXPECT_FALSE(files[0].exists());
    // Counts files of any kind, not just *.syx, so nothing else may be left directly in the folder
    // either.
    EXPECT_EQ(cacheFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// download saves the newest image with its description beside it.
TEST_F(CliCloud, DownloadSavesTheImageAndItsDescription)
{
    startService();
    ASSERT_TRUE(folder.getChildFile("saved").createDirectory());
    // No model is named; it comes from the attached pedal.
    const auto result = cached({"download", "--out", path(folder.getChildFile("saved/kv.syx")), "--json"});
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    juce::MemoryBlock saved, original;
    ASSERT_TRUE(folder.getChildFile("saved/kv.syx").loadFileAsData(saved));
    ASSERT_TRUE(firmwareFor("KV-20").loadFileAsData(original));
    EXPECT_EQ(saved, original);
    // The description takes the image's name with another extension: kv.syx is joined by kv.json.
    const auto metadata = juce::JSON::parse(folder.getChildFile("saved/kv.json"));
    EXPECT_EQ(metadata["version"].toString(), "1.3.0");
    EXPECT_EQ(metadata["model"].toString(), "KV-20");
    // The checksum is computed from the bytes on disk, which ties the description to the file
    // actually saved.
    EXPECT_EQ(metadata["sha256"].toString(), juce::SHA256(saved).toHexString());
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 0);
}
