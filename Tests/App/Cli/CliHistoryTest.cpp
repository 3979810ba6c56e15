/*
 * Runs the command line several times for one user, in turn and at once, and checks what outlives
 * each process: the history file and the firmware images kept for pedals whose update was cut
 * short. OneUser holds the shared home folder and reads its state folder directly, while the
 * history command shows the same entries from outside. Every run simulates its pedals anew, so a
 * later run must describe a pedal as the earlier one left it, and the usb= place is what ties the
 * two together.
 */
#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"

#include <future>

namespace Exit = Stompdeck::Cli::Exit;

namespace
{
// Runs of the command line that share one user's home, as two terminals of one user do.
struct OneUser
{
    // Created with the object, so two OneUser objects in one test share no history and no images.
    juce::File home = uniqueTempFolder("cli-user");
    // Where state goes under HOME when XDG_STATE_HOME is not set, which is why run() unsets it.
    juce::File state() const { return home.getChildFile(".local/state/Stompdeck"); }
    juce::File history() const { return state().getChildFile("history.jsonl"); }

    // These entries replace those of runCli, which would otherwise give each run a new home and
    // lose the history between runs. Without the unset XDG_STATE_HOME, a value from the
    // developer's own session could send the state elsewhere.
    CliResult run(const std::vector<std::string>& arguments, const std::string& pedals) const
    {
        return runCli(arguments, pedals, {{"HOME", path(home)}, {"XDG_STATE_HOME", std::nullopt}});
    }
    juce::StringArray lines() const
    {
        // The line end of the last entry is trimmed so that it cannot count as a further line.
        return juce::StringArray::fromLines(history().loadFileAsString().trimEnd());
    }
    juce::Array<juce::File> keptImages() const
    {
        // Looks only at the state folder itself, not at folders inside it.
        return state().findChildFiles(juce::File::findFiles, false, "*.syx");
    }
};
} // namespace

// Every update that ends leaves one line: what was sent from where, to which pedal, and how it
// ended in the engine's words; history shows them, for one pedal or all.
TEST(CliHistory, EveryUpdateLeavesOneLineThatHistoryShows)
{
    const OneUser user;
    const auto image = firmwareFor("KV-20");
    ASSERT_EQ(user.run({"update", path(image)}, "KV-20:usb=1-1").status(), Exit::ok);
    // The second pedal sits at another place and never enters its boot loader, which gives the
    // history one success and one failure with different ids.
    ASSERT_EQ(user.run({"update", path(image)}, "KV-20:usb=1-2:noBootLoader").status(), Exit::noAnswer);
    ASSERT_EQ(user.lines().size(), 2) << user.history().loadFileAsString();

    const auto all = user.run({"history", "--json"}, "");
    ASSERT_EQ(all.status(), Exit::ok) << all.err();
    const auto* entries = all.json["entries"].getArray();
    ASSERT_NE(entries, nullptr) << all.out();
    ASSERT_EQ(entries->size(), 2);
    // Entries come in the order in which the updates ran, so index 0 is the successful one.
    const auto& good = entries->getReference(0);
    EXPECT_EQ(good["pedal"].toString(), "usb-1-1");
    EXPECT_EQ(good["model"].toString(), "KV-20");
    EXPECT_EQ(good["versionBefore"].toString(), "1.2.3");
    EXPECT_EQ(good["versionAfter"].toString(), "1.3.0");
    EXPECT_EQ(good["source"].toString(), "file");
    EXPECT_EQ(good["file"].toString(), "KV-20.syx");
    // The hash is worked out here from the file on disk, so the entry must identify exactly the
    // bytes the user passed.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(image.loadFileAsData(bytes));
    EXPECT_EQ(good["sha256"].toString(), juce::SHA256(bytes).toHexString());
    EXPECT_EQ(good["result"].toString(), "updated");
    EXPECT_EQ(good["reason"].toString(), "none");
    // "packets" counts what was sent and "total" what the image holds; they agree only when the
    // whole image went out.
    EXPECT_EQ(static_cast<int>(good["packets"]), static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(static_cast<int>(good["total"]), static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_GT(static_cast<double>(good["seconds"]), 0.0);
    EXPECT_TRUE(good["time"].toString().endsWith("Z")) << good["time"].toString();

    const auto& bad = entries->getReference(1);
    EXPECT_EQ(bad["result"].toString(), "failed");
    EXPECT_EQ(bad["reason"].toString(), "no-boot-loader");
    // The update broke off after 3 of the 7 packets. No version could be read afterwards, so
    // versionAfter stays void here and is printed as "?" in the text form below.
    EXPECT_EQ(static_cast<int>(bad["packets"]), 3);
    EXPECT_TRUE(bad["versionAfter"].isVoid());
    EXPECT_TRUE(bad["message"].toString().startsWith("The pedal did not restart into its boot loader"));

    const auto one = user.run({"history", "--pedal", "usb-1-2"}, "");
    ASSERT_EQ(one.status(), Exit::ok) << one.err();
    // The filter must leave out the other pedal's entry, so a single line remains.
    EXPECT_EQ(juce::StringArray::fromLines(one.out().trimEnd()).size(), 1) << one.out();
    EXPECT_TRUE(one.out().contains("usb-1-2  1.2.3 -> ?  failed (no-boot-loader)  3/7 packets")) << one.out();
}

// A damaged line (a crash mid-write, an editor) is skipped with a warning; the rest is shown.
TEST(CliHistory, ADamagedLineIsSkippedWithAWarning)
{
    const OneUser user;
    ASSERT_EQ(user.run({"update", path(firmwareFor("KV-20"))}, "KV-20:usb=1-1").status(), Exit::ok);
    // A real entry with its line end, used below both whole and cut off.
    const auto good = user.history().loadFileAsString();
    ASSERT_TRUE(user.history().replaceWithText("{\"time\": \"2026\", \"model\"\n[1, 2]\n\n" + good +
                                               good.substring(0, 40)));
    const auto result = user.run({"history", "--json"}, "");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    EXPECT_EQ(result.json["entries"].size(), 1) << result.out();
    EXPECT_EQ(result.json["warnings"].size(), 3) << result.out();
    EXPECT_TRUE(result.err().contains("history.jsonl, line 1: not JSON")) << result.err();
    EXPECT_TRUE(result.err().contains("line 2: not an update's entry")) << result.err();
    EXPECT_TRUE(result.err().contains("line 5: not JSON")) << result.err();

    // A user without any update is no error: the command says so and ends with ok.
    const OneUser empty;
    const auto none = empty.run({"history"}, "");
    EXPECT_EQ(none.status(), Exit::ok);
    EXPECT_TRUE(none.out().startsWith("No updates in ")) << none.out();
}

// Two pedals of one model updated by two programs at once, both cut short in their boot loaders:
// each keeps its own image and its own history line; --resume finishes each from its own image.
TEST(CliHistory, TwoProcessesKeepTwoImagesAndResumeEachPedalFromItsOwn)
{
    const OneUser user;
    const auto first = firmwareFor("KV-20");
    // One 0x0A packet more than the seven of replyMode, so the total of a later run shows which
    // image it sent.
    const auto second = firmwareFor(
        "KV-20", {{0x04, 0}, {0x06, 0}, {0x03, 0x30}, {0x0A, 0}, {0x0A, 1}, {0x0A, 2}, {0x0A, 3}, {0x0B, 0}});
    // launch::async gives each run a thread at once. With the default policy a run could wait
    // until get() is called, and the two would then follow one another instead of competing for
    // the same state folder.
    auto a = std::async(std::launch::async,
                        [&] {
                            return user.run({"update", path(first), "--json"}, "KV-20:usb=1-1:drop=5");
                        });
    auto b = std::async(std::launch::async,
                        [&] {
                            return user.run({"update", path(second), "--json"}, "KV-20:usb=1-2:drop=5");
                        });
    const auto cutA = a.get();
    const auto cutB = b.get();
    ASSERT_EQ(cutA.status(), Exit::noAnswer) << cutA.err();
    ASSERT_EQ(cutB.status(), Exit::noAnswer) << cutB.err();
    // Resuming makes sense only if the cut left the pedals in their boot loaders, so the test
    // stops here otherwise.
    ASSERT_EQ(cutA.pedal(0)["mode"].toString(), "bootloader");
    ASSERT_EQ(cutB.pedal(0)["mode"].toString(), "bootloader");
    EXPECT_EQ(user.keptImages().size(), 2);
    ASSERT_EQ(user.lines().size(), 2) << user.history().loadFileAsString();

    // The new simulation starts with the pedal already in its boot loader. No file is named, so
    // the pedal's id is all that can lead to the right image.
    auto resumeA =
        std::async(std::launch::async,
                   [&] {
                       return user.run({"update", "--resume", "--json"}, "KV-20:bootloader:usb=1-1");
                   });
    auto resumeB =
        std::async(std::launch::async,
                   [&] {
                       return user.run({"update", "--resume", "--json"}, "KV-20:bootloader:usb=1-2");
                   });
    const auto doneA = resumeA.get();
    const auto doneB = resumeB.get();
    ASSERT_EQ(doneA.status(), Exit::ok) << doneA.err();
    ASSERT_EQ(doneB.status(), Exit::ok) << doneB.err();
    // Each pedal got its own image: the second has one packet more.
    EXPECT_EQ(static_cast<int>(doneA.json["results"][0]["total"]),
              static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(static_cast<int>(doneB.json["results"][0]["total"]), 8);
    EXPECT_EQ(doneA.pedal(0)["version"].toString(), "0.1.3.0");
    // A finished update removes the image that was kept for it.
    EXPECT_EQ(user.keptImages().size(), 0);

    const auto history = user.run({"history", "--json"}, "");
    // Two entries from the cut updates and two from the resumed ones. Four entries without a
    // warning also show that lines written at the same time did not mix.
    ASSERT_EQ(history.json["entries"].size(), 4) << history.out();
    EXPECT_TRUE(history.json["warnings"].getArray()->isEmpty());
    // Either process may finish first, so the successful entries are reduced to "id total" and
    // sorted before they are compared.
    juce::StringArray resumed;
    for (const auto& entry : *history.json["entries"].getArray())
        if (entry["result"].toString() == "updated")
            resumed.add(entry["pedal"].toString() + " " + juce::String(static_cast<int>(entry["total"])));
    resumed.sort(false);
    EXPECT_EQ(resumed.joinIntoString(","), "usb-1-1 7,usb-1-2 8");
}

// Resume is for a pedal waiting in its boot loader with an image kept for it.
TEST(CliHistory, ResumeRefusesWhenThereIsNothingToFinish)
{
    const OneUser user;
    const auto normal = user.run({"update", "--resume", "--json"}, "KV-20:usb=1-1");
    EXPECT_EQ(normal.status(), Exit::notDone);
    EXPECT_EQ(normal.json["error"]["reason"].toString(), "not-done") << normal.out();
    EXPECT_TRUE(normal.err().contains("is not in its boot loader")) << normal.err();
    // This pedal is in the right mode, but the user has never had an update cut short, so the
    // second condition fails.
    const auto nothing = user.run({"update", "--resume"}, "KV-20:bootloader:usb=1-1");
    EXPECT_EQ(nothing.status(), Exit::notDone);
    EXPECT_TRUE(nothing.err().contains("no image is kept for")) << nothing.err();
    EXPECT_EQ(static_cast<int>(nothing.pedal(0)["firmwarePackets"]), 0);
}

// update --all --jobs 4: four pedals at once, each by a process of its own, each line of progress
// led by its pedal's id, one result per pedal and one history line each.
TEST(CliHistory, FourPedalsAtOnceEachByItsOwnProcess)
{
    const OneUser user;
    // With --jobs each process writes a report of its own, named after this path with the pedal's
    // id appended. They are therefore read from here and not through result.pedals.
    const auto reports = uniqueTempFolder("cli-jobs").getChildFile("pedals.json");
    const auto result = runCli({"update", "--all", "--jobs", "4", "--json", path(firmwareFor("KV-20"))},
                               "KV-20:usb=1-1,KV-20:usb=1-2,KV-20:usb=1-3:noBootLoader,KV-20:usb=1-4",
                               {{"HOME", path(user.home)},
                                {"XDG_STATE_HOME", std::nullopt},
                                {"STOMPDECK_CLI_SIMULATE_REPORT", path(reports)}});
    // One failed pedal decides the status of the whole run, though the other three were updated.
    EXPECT_EQ(result.status(), Exit::noAnswer) << result.err();
    const auto* list = result.json["results"].getArray();
    ASSERT_NE(list, nullptr) << result.out();
    ASSERT_EQ(list->size(), 4);
    // Results must follow the order of the pedals, not the order in which the processes finish.
    // Index 2 is usb-1-3, the pedal without a boot loader, which keeps its old version.
    for (int i = 0; i < 4; ++i)
    {
        const auto id = "usb-1-" + juce::String(i + 1);
        SCOPED_TRACE(id);
        const auto& one = list->getReference(i);
        EXPECT_EQ(one["id"].toString(), id);
        EXPECT_EQ(one["result"].toString(), i == 2 ? "no answer" : "updated") << result.out();
        const auto pedal = juce::JSON::parse(reports.getSiblingFile("pedals.json." + id))[0];
        EXPECT_EQ(pedal["version"].toString(), i == 2 ? "0.1.2.3" : "0.1.3.0");
        EXPECT_TRUE(result.err().contains("[" + id + "] KV-20: ")) << result.err();
    }
    // The error of the whole run repeats the failed pedal's reason and leads its message with that
    // pedal's name and id.
    EXPECT_EQ(result.json["error"]["reason"].toString(), "no-boot-loader");
    EXPECT_TRUE(result.json["error"]["message"].toString().startsWith("KV-20 MIDI 1 (usb-1-3): "));
    EXPECT_EQ(user.lines().size(), 4);

    // A process of its own can be pointed at a pedal only by id, so one pedal without an id is
    // enough to refuse the run.
    const auto noId =
        runCli({"update", "--all", "--jobs", "2", path(firmwareFor("KV-20"))}, "KV-20:bare,KV-20");
    EXPECT_EQ(noId.status(), Exit::usage);
    EXPECT_TRUE(noId.err().contains("has none")) << noId.err();
    // --jobs is refused without --all.
    EXPECT_EQ(runCli({"update", "--jobs", "2", path(firmwareFor("KV-20"))}, "KV-20").status(), Exit::usage);
}
