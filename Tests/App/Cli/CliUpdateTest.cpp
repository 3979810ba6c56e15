#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"
#include "Cli/ProgressPrinter.h"

#include <sstream>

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
