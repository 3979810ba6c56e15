#include "App/Cli/CliFixture.h"

#include "Cli/CliContext.h"
#include "Cli/ExitCodes.h"
#include "Cli/ProgressPrinter.h"

#include <cerrno>
#include <sstream>

namespace Exit = Stompdeck::Cli::Exit;

namespace
{
// What a script checks first: one JSON object, "\n" line ends alone, the format number first.
void expectScriptJson(const CliResult& result)
{
    EXPECT_FALSE(result.out().contains("\r")) << result.out();
    ASSERT_TRUE(result.json.isObject()) << result.out();
    EXPECT_TRUE(result.out().startsWith("{\n  \"format\": 1,")) << result.out();
    EXPECT_TRUE(result.out().endsWith("}\n")) << result.out();
}
} // namespace

TEST(CliScript, EveryCommandsJsonIsOneObjectWithItsFormat)
{
    const auto image = path(firmwareFor("KV-20"));
    const std::vector<std::vector<std::string>> commands = {{"list", "--json"},
                                                            {"version", "--json"},
                                                            {"update", image, "--json"},
                                                            {"history", "--json"},
                                                            {"update", image, "--dry-run", "--json"}};
    for (const auto& arguments : commands)
    {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const auto result = runCli(arguments, "KV-20");
        EXPECT_EQ(result.status(), Exit::ok) << result.err();
        expectScriptJson(result);
        EXPECT_FALSE(result.json.getDynamicObject()->hasProperty("error"));
    }
}

// A failure with --json says what went wrong on standard output too: the exit status, a word for
// it and the message of standard error.
TEST(CliScript, EachFailureGivesItsErrorObject)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string pedals;
        int status;
        const char* reason;
    };
    const auto image = path(firmwareFor("KV-20"));
    const Case cases[] = {
        {{"frobnicate", "--json"}, "", Exit::usage, "usage"},
        {{"list", "--json", "--frobnicate"}, "", Exit::usage, "usage"},
        {{"version", "--json"}, "", Exit::noSuchPedal, "no-such-pedal"},
        {{"version", "--json"}, "KV-20:bootloader", Exit::failed, "failed"},
        {{"version", "--json"}, "KV-20:latency=60000", Exit::noAnswer, "no-answer"},
        {{"update", "missing.syx", "--json"}, "KV-20", Exit::badFile, "bad-file"},
        {{"update", "--cloud", "--json"}, "KV-20", Exit::cloudUnreachable, "cloud-unreachable"},
        {{"update", "--resume", "--json"}, "KV-20", Exit::notDone, "not-done"},
        // An update that failed: its results, and the engine's reason as the error's.
        {{"update", image, "--json"}, "KV-20:noBootLoader", Exit::noAnswer, "no-boot-loader"},
        {{"update", image, "--json"}, "KV-20:after=0.1.2.3", Exit::failed, "other-version"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments[0] + " " + c.pedals);
        const auto result = runCli(c.arguments, c.pedals);
        EXPECT_EQ(result.status(), c.status) << result.err();
        expectScriptJson(result);
        const auto& error = result.json["error"];
        EXPECT_EQ(static_cast<int>(error["code"]), c.status) << result.out();
        EXPECT_EQ(error["reason"].toString(), c.reason) << result.out();
        EXPECT_TRUE(error["message"].toString().isNotEmpty());
        EXPECT_TRUE(
            result.err().contains(error["message"].toString().upToFirstOccurrenceOf("\n", false, false)))
            << result.err();
    }
    const auto failed = runCli({"update", image, "--json"}, "KV-20:noBootLoader");
    EXPECT_EQ(failed.json["results"][0]["reason"].toString(), "no-boot-loader") << failed.out();
}

// "--json=yes" is no "--json": a flag with a value, or -q with -v, is refused before anything runs.
TEST(CliScript, FlagsTakeNoValues)
{
    for (const auto* flag : {"--json=yes", "--all=1", "--yes=no", "--dry-run=true"})
    {
        SCOPED_TRACE(flag);
        const auto result = runCli({"list", flag}, "KV-20");
        EXPECT_EQ(result.status(), Exit::usage);
        EXPECT_TRUE(result.err().contains(juce::String(flag).upToFirstOccurrenceOf("=", false, false) +
                                          " takes no value"))
            << result.err();
        EXPECT_EQ(result.received(0), 0);
    }
    EXPECT_EQ(runCli({"list", "-q", "-v"}, "KV-20").status(), Exit::usage);
    const auto joined = runCli({"version", "--pedal=KV-20 MIDI 1"}, "KV-20");
    EXPECT_EQ(joined.status(), Exit::ok) << joined.err();
}

// --dry-run reads the pedal's version and sends none of the image.
TEST(CliScript, ADryRunSaysWhatWouldBeSentAndSendsNone)
{
    const auto result = runCli({"update", path(firmwareFor("KV-20")), "--dry-run"}, "KV-20:usb=1-1");
    ASSERT_EQ(result.status(), Exit::ok) << result.err();
    EXPECT_EQ(result.out(),
              "KV-20 MIDI 1 (usb-1-1): would be sent 7 packets (98 bytes) of KV-20.syx, from version "
              "1.2.3 into its boot loader and back; nothing was sent\n");
    EXPECT_EQ(static_cast<int>(result.pedal(0)["firmwarePackets"]), 0);
    EXPECT_EQ(result.pedal(0)["mode"].toString(), "normal");
    EXPECT_EQ(result.pedal(0)["version"].toString(), "0.1.2.3");
}

// -q leaves errors alone on standard error; -v adds the pedal's ports and every count it sees.
TEST(CliScript, QuietAndVerbose)
{
    const auto image = path(firmwareFor("KV-20"));
    const auto quiet = runCli({"update", image, "-q"}, "KV-20");
    ASSERT_EQ(quiet.status(), Exit::ok) << quiet.err();
    EXPECT_EQ(quiet.err(), "");
    EXPECT_EQ(quiet.out(), "KV-20 MIDI 1: updated to 1.3.0\n");
    const auto failed = runCli({"update", "missing.syx", "-q"}, "KV-20");
    EXPECT_TRUE(failed.err().contains("missing.syx: no such file"));
    const auto verbose = runCli({"update", image, "-v"}, "KV-20");
    ASSERT_EQ(verbose.status(), Exit::ok) << verbose.err();
    EXPECT_TRUE(verbose.err().contains("Pedal usb-9-1 on input ")) << verbose.err();
    EXPECT_TRUE(verbose.err().contains("KV-20: 7/7 packets, 100%")) << verbose.err();

    std::ostringstream every;
    Stompdeck::Cli::ProgressPrinter lines(every, false, "KV-20", true);
    for (int sent = 0; sent <= 40; ++sent)
        lines.show(sent, 40, sent * 0.1);
    EXPECT_EQ(juce::StringArray::fromLines(juce::String(every.str()).trimEnd()).size(), 41);
}

namespace
{
// The command line run on a terminal of its own (util-linux's script), with that TERM; standard
// input at its end, as when nobody answers.
CliResult onTerminal(const std::vector<std::string>& arguments, const std::string& pedals, const char* term)
{
    std::string command = "exec " + std::string(STOMPDECK_CLI_SIM_BINARY);
    for (const auto& argument : arguments)
        command += " '" + argument + "'";
    ProcessRun run;
    run.argv = {"script", "-qec", command, "/dev/null"};
    run.searchPath = true;
    run.timeoutMs = 60000;
    const auto folder = uniqueTempFolder("cli-tty");
    const auto report = folder.getChildFile("pedals.json");
    run.environment = {{"STOMPDECK_CLI_SIMULATE", pedals},
                       {"STOMPDECK_CLI_SIMULATE_REPORT", path(report)},
                       {"HOME", path(folder)},
                       {"TERM", term != nullptr ? std::optional<std::string>(term) : std::nullopt}};
    CliResult result;
    result.process = runProcess(run);
    result.pedals = juce::JSON::parse(report);
    return result;
}
} // namespace

// On a terminal an update asks before it writes: unanswered, nothing is sent; --yes writes at once.
// Progress is rewritten in place there, but never with a TERM that takes no control codes.
TEST(CliScript, OnATerminalAnUpdateAsksUnlessYesAndDumbTerminalsGetNoControlCodes)
{
    const auto image = path(firmwareFor("KV-20"));
    const auto asked = onTerminal({"update", image}, "KV-20", "xterm");
    EXPECT_EQ(asked.status(), Exit::notDone) << asked.out();
    EXPECT_TRUE(asked.out().contains("Update KV-20 MIDI 1")) << asked.out();
    EXPECT_TRUE(asked.out().contains("[y/N]")) << asked.out();
    EXPECT_TRUE(asked.out().contains("not confirmed")) << asked.out();
    EXPECT_EQ(static_cast<int>(asked.pedal(0)["firmwarePackets"]), 0);

    const auto yes = onTerminal({"update", image, "--yes"}, "KV-20", "xterm");
    EXPECT_EQ(yes.status(), Exit::ok) << yes.out();
    EXPECT_FALSE(yes.out().contains("[y/N]"));
    EXPECT_TRUE(yes.out().contains("\x1b[K")) << yes.out();

    for (const char* term : {"dumb", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(term != nullptr ? term : "unset");
        const auto plain = onTerminal({"update", image, "--yes"}, "KV-20", term);
        EXPECT_EQ(plain.status(), Exit::ok) << plain.out();
        EXPECT_FALSE(plain.out().contains("\x1b")) << plain.out();
        EXPECT_TRUE(plain.out().contains("KV-20: 7/7 packets, 100%")) << plain.out();
    }
}

// A sequencer the user may not open names the group that gives access, with its own status.
TEST(CliScript, PermissionDeniedOnTheSequencerNamesTheAudioGroup)
{
    const auto [message, status] = Stompdeck::Cli::describeNoSequencer("MIDI is not available", EACCES);
    EXPECT_EQ(status, Exit::permission);
    EXPECT_TRUE(message.contains("/dev/snd/seq") && message.contains("audio group")) << message;
    EXPECT_EQ(Stompdeck::Cli::describeNoSequencer("MIDI is not available", ENOENT).second, Exit::failed);
    EXPECT_EQ(Stompdeck::Cli::describeNoSequencer("MIDI is not available", 0).first, "MIDI is not available");
    EXPECT_EQ(Stompdeck::Cli::reasonForStatus(Exit::permission), "permission");
}

// The installed completion, with bash-completion's helper as it sets the words: commands and
// options by their first letters.
TEST(CliScript, BashCompletesCommandsAndOptions)
{
    const auto script =
        juce::File(STOMPDECK_SOURCE_DIR).getChildFile("Resources/linux/stompdeck-cli.bash-completion");
    const auto complete = [&](const std::string& line)
    {
        const std::string program =
            "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; cur=${words[cword]}; "
            "prev=${words[cword-1]}; }\n_filedir() { COMPREPLY=(FILES); }\nsource '" +
            path(script) + "'\nread -r -a COMP_WORDS <<<\"" + line +
            "\"\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n" + "_stompdeck_cli\necho \"${COMPREPLY[*]}\"\n";
        return juce::String(runOnPath({"bash", "-c", program}).out).trim();
    };
    EXPECT_EQ(complete("stompdeck-cli up"), "update");
    EXPECT_EQ(complete("stompdeck-cli update --dr"), "--dry-run");
    EXPECT_EQ(complete("stompdeck-cli update --al"), "--all --allow-older");
    EXPECT_EQ(complete("stompdeck-cli --json h"), "history");
    EXPECT_EQ(complete("stompdeck-cli update K"), "FILES");
    EXPECT_EQ(complete("stompdeck-cli pattern g"), "get");
}
