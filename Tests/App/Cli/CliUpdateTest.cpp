#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"
#include "Cli/ProgressPrinter.h"

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace Exit = Stompdeck::Cli::Exit;

// Into the boot loader and back, as the UPDATE page does, then the new version is read.
TEST(CliUpdate, FollowsThePedalThroughItsBootLoaderAndReadsTheNewVersion)
{
    const auto result = runCli({"update", path(firmwareFor("KV-20")), "--json"}, "KV-20");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    const auto* list = result.json["results"].getArray();
    ASSERT_NE(list, nullptr) << result.out();
    ASSERT_EQ(list->size(), 1);
    const auto& one = list->getReference(0);
    EXPECT_EQ(one["result"].toString(), "updated");
    EXPECT_EQ(one["versionBefore"].toString(), "1.2.3");
    EXPECT_EQ(one["versionAfter"].toString(), "1.3.0");
    EXPECT_EQ(static_cast<int>(one["packets"]), static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(static_cast<int>(one["exitCode"]), 0);
    EXPECT_EQ(result.pedal(0)["mode"].toString(), "normal");
    EXPECT_EQ(result.pedal(0)["version"].toString(), "0.1.3.0");
    // Not a terminal: plain progress lines, ending at every packet sent.
    EXPECT_TRUE(result.err().contains("KV-20: 7/7 packets, 100%\n")) << result.err();
    EXPECT_FALSE(result.err().contains("\r"));
    EXPECT_TRUE(static_cast<bool>(one["toldApart"]));
    EXPECT_TRUE(one["id"].toString().startsWith("usb-"));
}

// A pedal on a software port is known by no place on the bus: the result says it was followed by
// its model's name alone.
TEST(CliUpdate, APedalKnownByItsNameAloneIsUpdatedWithANote)
{
    const auto json = runCli({"update", path(firmwareFor("KV-20")), "--json"}, "KV-20:bare");
    ASSERT_EQ(json.status(), Exit::ok) << json.err();
    EXPECT_EQ(json.json["results"][0]["result"].toString(), "updated");
    EXPECT_FALSE(static_cast<bool>(json.json["results"][0]["toldApart"]));
    const auto text = runCli({"update", path(firmwareFor("KV-20"))}, "KV-20:bare");
    ASSERT_EQ(text.status(), Exit::ok) << text.err();
    EXPECT_TRUE(text.out().contains("KV-20: updated to 1.3.0\nKV-20: It could not be told apart"))
        << text.out();
}

TEST(CliUpdate, APedalFoundInItsBootLoaderIsUpdatedThere)
{
    const auto result = runCli({"update", path(firmwareFor("KV-20")), "--json"}, "KV-20:bootloader");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    const auto& one = result.json["results"][0];
    EXPECT_EQ(one["mode"].toString(), "bootloader");
    EXPECT_TRUE(one["versionBefore"].isVoid()) << result.out();
    EXPECT_EQ(one["versionAfter"].toString(), "1.3.0");
    EXPECT_EQ(result.pedal(0)["version"].toString(), "0.1.3.0");
    EXPECT_EQ(result.out().indexOf("\"updated\""), result.out().lastIndexOf("\"updated\""));
}

// A pedal that drops off in its boot loader and comes back is followed, and the boot-loader part
// is written again from its start: the update ends on the new version, not half-written.
TEST(CliUpdate, APedalThatLeftItsBootLoaderMidUpdateAndCameBackIsFinished)
{
    const auto result = runCli({"update", path(firmwareFor("KV-20")), "--json"}, "KV-20:unplugAt=1");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    EXPECT_EQ(result.json["results"][0]["versionAfter"].toString(), "1.3.0") << result.out();
    EXPECT_EQ(result.pedal(0)["mode"].toString(), "normal");
    EXPECT_EQ(result.pedal(0)["version"].toString(), "0.1.3.0");
}

namespace
{
// A user's models folder holding KV-20 as shipped but with these members, for XDG_DATA_HOME.
juce::File userModelsWith(const juce::String& members)
{
    const auto data = uniqueTempFolder("user-models");
    const auto shipped = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/KV-20");
    const auto folder = data.getChildFile("Stompdeck/devices/KV-20");
    EXPECT_TRUE(shipped.copyDirectoryTo(folder));
    auto json = juce::JSON::parse(folder.getChildFile("config.json"));
    const auto extra = juce::JSON::parse("{" + members + "}");
    for (const auto& member : extra.getDynamicObject()->getProperties())
        json.getDynamicObject()->setProperty(member.name, member.value);
    EXPECT_TRUE(folder.getChildFile("config.json").replaceWithText(juce::JSON::toString(json)));
    return data;
}
} // namespace

// The waits are the model's: a reply slower than the command line's default is still awaited when
// the model allows it, and on the installed program's own timings a pedal that falls silent mid-
// update ends with 4, as the table of statuses says.
TEST(CliUpdate, WaitsComeFromTheModelAndASilentPedalExitsWith4OnTheRealTimings)
{
    const auto slow = userModelsWith(R"("replytimeout": 4000)");
    const auto version = runCli({"version"}, "KV-20:latency=2500", {{"XDG_DATA_HOME", path(slow)}});
    EXPECT_EQ(version.status(), Exit::ok) << version.err();
    EXPECT_TRUE(version.out().contains("1.2.3")) << version.out();

    const auto quick = userModelsWith(R"("replytimeout": 1500)");
    const auto update =
        runCli({"update", path(firmwareFor("KV-20"))}, "KV-20:drop=4",
               {{"XDG_DATA_HOME", path(quick)}, {"STOMPDECK_CLI_SIMULATE_REAL_TIMINGS", "1"}});
    EXPECT_EQ(update.status(), Exit::noAnswer) << update.err();
    EXPECT_TRUE(update.err().contains("The pedal stopped answering at packet ")) << update.err();
}

// What the pedal came back with, from a file (which says nothing of its version): another version
// is updated; the version it had before, or answers that cannot be trusted, exit 1 with the
// application's words; from its boot loader there is nothing to compare with.
TEST(CliUpdate, SuccessMeansThePedalIsNotBackOnItsOldVersion)
{
    struct Case
    {
        const char* pedal;
        int status;
        const char* result;
        const char* versionAfter;
        const char* says;
    };
    const Case cases[] = {
        {"KV-20:after=0.1.4.0", Exit::ok, "updated", "1.4.0", ""},
        {"KV-20:after=0.1.2.3", Exit::failed, "other version", "1.2.3",
         "The update finished, but the pedal still reports firmware version 1.2.3, the version it had "
         "before."},
        {"KV-20:bootloader:after=0.1.2.3", Exit::ok, "updated", "1.2.3", ""},
        {"KV-20:repeat=0", Exit::failed, "failed", "", "The pedal answered more often than it was asked"},
    };
    const auto image = firmwareFor("KV-20");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pedal);
        const auto result = runCli({"update", path(image), "--json"}, c.pedal);
        EXPECT_EQ(result.status(), c.status) << result.err();
        const auto& one = result.json["results"][0];
        EXPECT_EQ(one["result"].toString(), c.result) << result.out();
        EXPECT_EQ(one["versionAfter"].toString(), c.versionAfter);
        EXPECT_EQ(static_cast<int>(one["exitCode"]), c.status);
        EXPECT_TRUE(result.err().contains(c.says)) << result.err();
        EXPECT_TRUE(juce::String(c.says).isEmpty() ? one["message"].isVoid()
                                                   : one["message"].toString().startsWith(c.says))
            << result.out();
    }
}

// A pedal that never enters its boot loader: the engine's reason, stage and count, in the words of
// the application's box; of the image, only what came before the boot loader went out.
TEST(CliUpdate, APedalThatNeverEntersItsBootLoaderGetsTheEnginesReasonAndCount)
{
    const auto result = runCli({"update", path(firmwareFor("KV-20")), "--json"}, "KV-20:noBootLoader");
    EXPECT_EQ(result.status(), Exit::noAnswer) << result.err();
    const auto& one = result.json["results"][0];
    EXPECT_EQ(static_cast<int>(one["packets"]), 3) << result.out();
    EXPECT_EQ(static_cast<int>(one["total"]), static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(one["stage"].toString(), "Restarting into the boot loader");
    const juce::String says =
        "The pedal did not restart into its boot loader at packet 3 of 7. Its firmware was "
        "not changed";
    EXPECT_TRUE(one["message"].toString().startsWith(says)) << result.out();
    EXPECT_TRUE(result.err().contains(says)) << result.err();
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 3);
}

// A no-reply model waits its pause after each message instead of a reply.
TEST(CliUpdate, NoReplyModelInItsBootLoader)
{
    const auto result =
        runCli({"update", path(firmwareFor("SD-Fuzz", {{0x0A, 0}, {0x0A, 0}, {0x0B, 0}}))}, "SD-Fuzz");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    EXPECT_EQ(result.out(), "SD-Fuzz Bootloader MIDI 1: updated to 1.3.0\n");
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 3);
}

TEST(CliUpdate, AllUpdatesEveryPedalOfTheFilesModelInTurn)
{
    const auto result =
        runCli({"update", "--all", "--json", path(firmwareFor("KV-20"))}, "KV-20,SD-Echo,KV-20");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    const auto* list = result.json["results"].getArray();
    ASSERT_NE(list, nullptr) << result.out();
    ASSERT_EQ(list->size(), 2);
    juce::StringArray inputs;
    for (const auto& one : *list)
    {
        EXPECT_EQ(one["result"].toString(), "updated");
        EXPECT_EQ(one["versionAfter"].toString(), "1.3.0");
        inputs.add(one["input"].toString());
    }
    EXPECT_NE(inputs[0], inputs[1]);
    EXPECT_EQ(result.pedal(0)["version"].toString(), "0.1.3.0");
    EXPECT_EQ(result.pedal(2)["version"].toString(), "0.1.3.0");
    EXPECT_EQ(result.received(1), 0); // the other model is left alone
}

TEST(CliUpdate, ProgressOnATerminalIsOneLineRewrittenWithTimeLeft)
{
    std::ostringstream out;
    Stompdeck::Cli::ProgressPrinter printer(out, true, "KV-20");
    printer.show(0, 40, 0.0);
    printer.show(10, 40, 2.0);
    printer.show(40, 40, 8.0);
    printer.finish();
    EXPECT_EQ(out.str(), "\rKV-20: 0/40 packets, 0%\x1b[K"
                         "\rKV-20: 10/40 packets, 25%, about 6 s left\x1b[K"
                         "\rKV-20: 40/40 packets, 100%\x1b[K\n");

    std::ostringstream plain;
    Stompdeck::Cli::ProgressPrinter lines(plain, false, "KV-20");
    for (int sent = 0; sent <= 40; ++sent)
        lines.show(sent, 40, sent * 0.1);
    EXPECT_EQ(juce::StringArray::fromLines(juce::String(plain.str()).trimEnd()).size(), 11);
}

// Ctrl-C in the middle of an update: the status says so, the pedal is left in its boot loader
// (not half-way in its normal mode), and the same update run again finishes it there.
TEST(CliUpdate, AnInterruptedUpdateEndsWith130AndASecondUpdateRecoversThePedal)
{
    FirmwareImage::Packets packets{{0x04, 0}, {0x06, 0}, {0x03, 0x30}};
    for (int i = 0; i < 300; ++i)
        packets.push_back({0x0A, 0});
    packets.push_back({0x0B, 0});
    const auto image = firmwareFor("KV-20", packets);
    const auto folder = uniqueTempFolder("cli-interrupt");
    const auto report = folder.getChildFile("pedals.json");
    const auto errors = folder.getChildFile("stderr.txt");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::setenv("STOMPDECK_CLI_SIMULATE", "KV-20:latency=20", 1);
        ::setenv("STOMPDECK_CLI_SIMULATE_REPORT", report.getFullPathName().toRawUTF8(), 1);
        const auto fd = ::creat(errors.getFullPathName().toRawUTF8(), 0600);
        ::dup2(fd, STDERR_FILENO);
        ::execl(STOMPDECK_CLI_SIM_BINARY, STOMPDECK_CLI_SIM_BINARY, "update",
                image.getFullPathName().toRawUTF8(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Interrupted once it is well into its boot loader.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (!errors.loadFileAsString().contains("/304 packets, 10%") &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(20);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << errors.loadFileAsString();
    EXPECT_EQ(WEXITSTATUS(status), Exit::interrupted) << errors.loadFileAsString();
    EXPECT_TRUE(errors.loadFileAsString().contains("update --resume\" finishes it"))
        << errors.loadFileAsString();
    const auto left = juce::JSON::parse(report)[0];
    EXPECT_EQ(left["mode"].toString(), "bootloader");
    EXPECT_EQ(left["version"].toString(), "0.1.2.3");

    const auto again = runCli({"update", path(image)}, "KV-20:bootloader");
    EXPECT_EQ(again.status(), Exit::ok) << again.err();
    EXPECT_EQ(again.pedal(0)["version"].toString(), "0.1.3.0");
}
