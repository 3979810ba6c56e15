#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"
#include "Support/CloudService.h"

namespace Exit = Stompdeck::Cli::Exit;

// check and update --cloud against the local cloud service, with the KV-20 firmware 1.3.0 on it.
class CliCloud : public ::testing::Test
{
protected:
    juce::File folder = uniqueTempFolder("cli-cloud");
    std::unique_ptr<CloudService> service;

    void startService(const juce::String& faults = "[]")
    {
        const auto model = shippedModel("KV-20");
        const auto image = firmwareFor("KV-20");
        const auto config =
            juce::JSON::parse(R"({"firmware": {"aldmere/)" + model->cloudfamily + "/" + model->cloudmodel +
                              R"(": {"version": "1.3.0",
            "files": [{"name": "KV-20-1.3.0.syx", "path": ")" +
                              image.getFullPathName() + R"("}]}}, "faults": )" + faults + "}");
        ASSERT_TRUE(config.isObject());
        service = std::make_unique<CloudService>(folder.getChildFile("service"), config);
        ASSERT_TRUE(service->start());
    }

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
    startService(R"([{"target": "file", "mode": "wrongchecksum"}])");
    const auto result = cli({"update", "--cloud"});
    EXPECT_EQ(result.status(), Exit::checksum) << result.err();
    EXPECT_TRUE(result.err().contains("SHA-256")) << result.err();
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 0);
}

TEST_F(CliCloud, NoServiceOrNoSecretIsUnreachable)
{
    startService();
    const auto noSecret =
        runCli({"check"}, "KV-20", {{"STOMPDECK_CLOUD_BASE_URL", service->getBaseUrl().toStdString()}});
    EXPECT_EQ(noSecret.status(), Exit::cloudUnreachable);
    EXPECT_TRUE(noSecret.err().contains("no client secret")) << noSecret.err();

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
    ASSERT_EQ(kept.status(), Exit::ok) << kept.err();
    EXPECT_TRUE(static_cast<bool>(kept.json["older"])) << kept.out();
    EXPECT_EQ(static_cast<int>(kept.pedal(0)["firmwarePackets"]), 0);
    const auto said = cli({"update", "--cloud"}, "KV-20:version=0.1.4.0");
    EXPECT_TRUE(said.out().contains("(--allow-older flashes the older one)")) << said.out();

    const auto dry =
        cli({"update", "--cloud", "--allow-older", "--dry-run", "--json"}, "KV-20:version=0.1.4.0");
    ASSERT_EQ(dry.status(), Exit::ok) << dry.err();
    EXPECT_TRUE(static_cast<bool>(dry.json["dryRun"])) << dry.out();
    EXPECT_EQ(static_cast<int>(dry.json["results"][0]["packets"]),
              static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(dry.json["results"][0]["versionBefore"].toString(), "1.4.0");
    EXPECT_EQ(static_cast<int>(dry.pedal(0)["firmwarePackets"]), 0);
    EXPECT_EQ(dry.pedal(0)["version"].toString(), "0.1.4.0");

    const auto older = cli({"update", "--cloud", "--allow-older", "--json"}, "KV-20:version=0.1.4.0");
    ASSERT_EQ(older.status(), Exit::ok) << older.err();
    EXPECT_EQ(older.json["results"][0]["versionAfter"].toString(), "1.3.0") << older.out();
    EXPECT_EQ(older.pedal(0)["version"].toString(), "0.1.3.0");
}
