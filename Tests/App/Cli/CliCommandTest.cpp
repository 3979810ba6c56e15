/*
 * Starts the command line as a child process and checks what a caller sees of it: exit status,
 * standard output, standard error and the JSON printed there. The first two tests run
 * STOMPDECK_CLI_BINARY directly through runProcess; the others use runCli, which starts the
 * simulation binary with pedals described in a string. The report that run leaves behind shows, in
 * the order of that string, what each pedal received, so a test can also prove that a pedal was
 * left alone.
 */
#include "App/Cli/CliFixture.h"

#include "Cli/ExitCodes.h"

namespace Exit = Stompdeck::Cli::Exit;

// The installed program answers help and usage errors before it touches MIDI.
TEST(Cli, HelpVersionAndUsageErrors)
{
    // One call and what it must print. find() returns 0 for an empty needle, so a row that leaves
    // outHas or errHas blank asks nothing of that stream in the searches below.
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string outHas;
        std::string errHas;
    };
    const Case cases[] = {
        {{"--help"}, Exit::ok, "update FILE.syx [--all] [--yes] [--dry-run] [--json]", ""},
        {{"list", "-h"}, Exit::ok, "--pedal NAME|PORT-ID", ""},
        {{"--version"}, Exit::ok, "stompdeck-cli 1.0.4\n", ""},
        {{}, Exit::usage, "", "No command given."},
        {{"frobnicate"}, Exit::usage, "", "Unknown command: frobnicate"},
        {{"list", "--frobnicate"}, Exit::usage, "", "Unknown option: --frobnicate"},
        {{"version", "--pedal"}, Exit::usage, "", "--pedal needs a value."},
        {{"list", "extra"}, Exit::usage, "", "list takes no arguments"},
        {{"update"}, Exit::usage, "", "update needs one FILE.syx"},
    };
    for (const auto& c : cases)
    {
        ProcessRun run;
        run.argv = {STOMPDECK_CLI_BINARY};
        // The program's path stays argv[0] and the row's words follow it; a row without words runs
        // the bare program.
        run.argv.insert(run.argv.end(), c.arguments.begin(), c.arguments.end());
        const auto result = runProcess(run);
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_NE(result.out.find(c.outHas), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
        // Help and version text belong on standard output, but a refused call must leave it empty
        // so that a pipe never receives an error as data.
        if (c.status != Exit::ok)
        {
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST(Cli, HelpDocumentsEveryExitStatus)
{
    ProcessRun run;
    run.argv = {STOMPDECK_CLI_BINARY, "--help"};
    const auto out = juce::String(runProcess(run).out);
    // The newline and the spaces on both sides tie the number to its own table row: "\n  1  " is
    // not found in the row of 130. A status added to the program has to be added to this list by
    // hand.
    for (const int status : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 130})
        EXPECT_TRUE(out.contains("\n  " + juce::String(status) + "  ")) << status;
    // Only the start of the help line is compared, so the text after the command's name may change
    // freely.
    for (const auto* command :
         {"list", "version", "check", "update FILE.syx", "update --cloud", "pattern get N",
          "pattern put N FILE", "set NAME VALUE", "preset apply FILE", "update --resume", "history"})
        EXPECT_TRUE(out.contains("\n  " + juce::String(command))) << command;
}

TEST(Cli, ListShowsPortsModelsAndModesAsJson)
{
    // KV-20 appears in both of its modes. SD-Fuzz is given no option, yet it is expected in its
    // boot loader below.
    const auto result = runCli({"list", "--json"}, "KV-20,SD-Fuzz,KV-20:bootloader");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    // getArray() gives null when the value is no array, so the pointer is checked before it is
    // used.
    const auto* ports = result.json["ports"].getArray();
    ASSERT_NE(ports, nullptr) << result.out();
    ASSERT_EQ(ports->size(), 3);
    // Each port becomes one "name|model|mode" string, and sorting them makes the comparison
    // independent of the order in which ports are listed.
    juce::StringArray seen;
    for (const auto& port : *ports)
    {
        EXPECT_TRUE(port["input"].toString().isNotEmpty());
        EXPECT_TRUE(port["output"].toString().isNotEmpty());
        seen.add(port["name"].toString() + "|" + port["model"].toString() + "|" + port["mode"].toString());
    }
    seen.sort(false);
    EXPECT_EQ(seen.joinIntoString(","), "KV-20 Bootloader MIDI 1|KV-20|bootloader,KV-20 MIDI 1|KV-20|normal,"
                                        "SD-Fuzz Bootloader MIDI 1|SD-Fuzz|bootloader");
    const auto* models = result.json["models"].getArray();
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->size(), 3);
    // Every listed folder must hold the config.json that describes its model, the same file
    // shippedModel reads.
    for (const auto& model : *models)
        EXPECT_TRUE(juce::File(model["folder"].toString()).getChildFile("config.json").existsAsFile());
    // Listing sends nothing to any pedal.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(result.received(i), 0);
}

// Two pedals of one model are told apart by their place on the bus, which --pedal accepts.
TEST(Cli, APedalIsChosenByItsId)
{
    // The place after "usb=" comes back as the id "usb-1-1.2". The twins also differ in version,
    // so the answer shows which of them was asked.
    const std::string twins = "KV-20:usb=1-1.2,KV-20:usb=1-1.3:version=0.1.3.0";
    const auto list = runCli({"list", "--json"}, twins);
    ASSERT_EQ(list.status(), Exit::ok) << list.err();
    const auto* ports = list.json["ports"].getArray();
    ASSERT_NE(ports, nullptr) << list.out();
    juce::StringArray ids;
    for (const auto& port : *ports)
        ids.add(port["id"].toString());
    ids.sort(false);
    EXPECT_EQ(ids.joinIntoString(","), "usb-1-1.2,usb-1-1.3");

    // The model name cannot decide between twins, so the command must stop and list the ids to
    // choose from.
    const auto twoMatch = runCli({"version"}, twins);
    EXPECT_EQ(twoMatch.status(), Exit::usage);
    EXPECT_TRUE(twoMatch.err().contains("usb-1-1.3")) << "the choices name their ids: " << twoMatch.err();

    const auto version = runCli({"version", "--json", "--pedal", "usb-1-1.3"}, twins);
    ASSERT_EQ(version.status(), Exit::ok) << version.err();
    EXPECT_EQ(version.json["id"].toString(), "usb-1-1.3");
    EXPECT_EQ(version.json["version"].toString(), "1.3.0");
    // The other twin must be ruled out by its id alone, without a message to it.
    EXPECT_EQ(version.received(0), 0);
    EXPECT_GT(version.received(1), 0);
}

TEST(Cli, ListInPlainText)
{
    const auto result = runCli({"list"}, "KV-20");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    // The expected text stops after "input ", so what follows on the line is left unchecked.
    EXPECT_TRUE(result.out().contains("KV-20 MIDI 1  KV-20 (normal)  input ")) << result.out();
    EXPECT_TRUE(result.out().contains("Known models:\n")) << result.out();
    EXPECT_EQ(result.err(), "");
}

TEST(Cli, VersionAsJsonAndText)
{
    // The lower-case name must still select KV-20. The JSON carries the version twice: as text
    // without its leading number, and as versionCode with all four.
    const auto json = runCli({"version", "--json", "--pedal", "kv-20"}, "KV-20:version=0.4.5.6,SD-Echo");
    ASSERT_EQ(json.status(), Exit::ok) << json.err();
    EXPECT_EQ(json.json["version"].toString(), "4.5.6");
    EXPECT_EQ(json.json["model"].toString(), "KV-20");
    EXPECT_EQ(json.json["mode"].toString(), "normal");
    EXPECT_EQ(juce::JSON::toString(json.json["versionCode"], true), "[0, 4, 5, 6]");
    EXPECT_EQ(json.received(1), 0);

    // A single pedal needs no --pedal.
    const auto text = runCli({"version"}, "SD-Echo");
    ASSERT_EQ(text.status(), Exit::ok) << text.err();
    EXPECT_EQ(text.out(), "SD-Echo 1.2.3\n");
}

// Every failure has its own status, a message on standard error, nothing on standard output, and
// nothing reaches a pedal that the command did not have to ask.
TEST(Cli, ExitStatusesOfFailures)
{
    const auto kv20 = path(firmwareFor("KV-20"));
    const auto echo = path(firmwareFor("SD-Echo"));
    // The name ends in .syx like a real image, so the contents are what must get it refused.
    const auto garbage = uniqueTempFolder("garbage").getChildFile("notes.syx");
    garbage.replaceWithText("not a sysex file");
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string pedals;
        int status;
        std::string errHas;
        // False in the rows where the program has to talk to the pedal before it can fail: the
        // silent pedal and the stalled update.
        bool nothingSent;
    };
    // missing.syx is a relative path, and runCli works in a temporary folder of its own, so the
    // file cannot be found there. The SD-Echo image with a KV-20 plugged in fails in two ways: a
    // plain update refuses the file as wrong for the pedal, while --all looks for pedals of the
    // file's model and finds none.
    const Case cases[] = {
        {"no pedal", {"version"}, "", Exit::noSuchPedal, "no pedal of a known model is plugged in", true},
        {"no match", {"version", "--pedal", "SD-Echo"}, "KV-20", Exit::noSuchPedal, "no pedal matches", true},
        {"two pedals", {"version"}, "KV-20,SD-Echo", Exit::usage, "choose one with --pedal", true},
        {"silent pedal", {"version"}, "KV-20:latency=60000", Exit::noAnswer, "did not answer", false},
        {"boot loader version", {"version"}, "KV-20:bootloader", Exit::failed, "is in its boot loader", true},
        {"missing file",
         {"update", "missing.syx"},
         "KV-20",
         Exit::badFile,
         "missing.syx: no such file",
         true},
        {"foreign file", {"update", echo}, "KV-20", Exit::badFile, "SD-Echo.syx: ", true},
        {"model without file updates",
         {"update", echo},
         "SD-Echo",
         Exit::usage,
         "SD-Echo takes firmware only from the cloud service",
         true},
        {"--all, model without file updates",
         {"update", "--all", echo},
         "SD-Echo",
         Exit::usage,
         "SD-Echo takes firmware only from the cloud service",
         true},
        {"not sysex", {"update", path(garbage)}, "KV-20", Exit::badFile, "notes.syx: ", true},
        {"no model for --all",
         {"update", "--all", path(garbage)},
         "KV-20",
         Exit::badFile,
         "notes.syx: ",
         true},
        {"no pedal of the model", {"update", "--all", echo}, "KV-20", Exit::noSuchPedal, "(SD-Echo)", true},
        {"stalled update", {"update", kv20}, "KV-20:drop=4", Exit::noAnswer, "stopped answering", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = runCli(c.arguments, c.pedals);
        EXPECT_EQ(result.status(), c.status) << result.err();
        EXPECT_TRUE(result.err().contains(c.errHas)) << result.err();
        // Rows that end in noAnswer are left out of this check.
        if (c.status != Exit::noAnswer)
        {
            EXPECT_EQ(result.out(), "");
        }
        // A row without pedals has no first entry in the report to look at.
        if (c.nothingSent && !c.pedals.empty())
        {
            EXPECT_EQ(result.received(0), 0);
        }
    }
}
