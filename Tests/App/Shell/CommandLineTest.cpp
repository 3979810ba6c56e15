/*
 * Runs the built application as a child process to check its status and its two output streams,
 * and calls the command line parser directly for what only the filled request can show. The first
 * two tests go through one helper that sets the environment, so the display is under their
 * control; the third needs no process at all. The tests are tables walked by a loop that names the
 * row in a trace, and they use EXPECT, so a failing row does not hide the ones after it.
 */
#include <gtest/gtest.h>

#include "Shell/CommandLine.h"
#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace
{
// The built application with no display, as over SSH, and a home of its own.
ProcessResult runApp(const std::vector<std::string>& arguments,
                     std::optional<std::string> display = std::nullopt)
{
    ProcessRun run;
    run.argv = {STOMPDECK_APP_BINARY};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    // No value and an empty string are different inputs for DISPLAY, so the optional is passed on
    // as it is. WAYLAND_DISPLAY gets no value either, whatever the session running the tests has
    // set.
    run.environment = {{"DISPLAY", display},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"XDG_DATA_HOME", std::nullopt},
                       {"HOME", uniqueTempFolder("cli-home").getFullPathName().toStdString()}};
    return runProcess(run);
}

int lineCount(const std::string& text)
{
    // fromLines counts the empty text after a closing newline as a line, so the end is trimmed
    // first: "a\nb\n" gives 2, not 3. Empty text gives 0.
    return juce::StringArray::fromLines(juce::String(text).trimEnd()).size();
}
} // namespace

// Answered before any window or display: help, the version, and usage errors with status 2.
TEST(CommandLine, OptionsAnswerWithoutDisplayAndUsageErrorsExitWithTwo)
{
    // A row with status 2 must fill errHas, since the loop takes its front and back. The front is
    // the text stderr has to begin with; the hint, where expected, has to come last.
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> outHas;
        std::vector<std::string> errHas;
    };
    const std::string hint = "--help\" for the options.";
    // The mixed rows fix precedence: --version wins over --demo, but an unknown option wins over
    // --version. In the kv-20 row NoSuchModel is the name refused, so model names match in either
    // case, as the .SYX ending does.
    const Case cases[] = {
        {{"--help"}, 0, {"Stompdeck 1.0.4", "--version", "--demo [MODEL...]", "--help"}, {}},
        {{"-h"}, 0, {"--demo [MODEL...]"}, {}},
        {{"--version"}, 0, {"Stompdeck 1.0.4\n"}, {}},
        {{"--demo", "--version"}, 0, {"Stompdeck 1.0.4\n"}, {}},
        {{"--frobnicate"}, 2, {}, {"Unknown option: --frobnicate\n", hint}},
        {{"--version", "-x"}, 2, {}, {"Unknown option: -x\n", hint}},
        {{"KV-20"}, 2, {}, {"Unexpected argument: KV-20\n", hint}},
        {{"--demo", "NoSuchModel"},
         2,
         {},
         {"Unknown model: NoSuchModel. Known models: ", "KV-20", "SD-Echo", "SD-Fuzz"}},
        {{"--demo", "kv-20", "NoSuchModel"}, 2, {}, {"Unknown model: NoSuchModel."}},
        {{"a.syx", "b.SYX"}, 2, {}, {"Only one firmware file can be opened: b.SYX\n", hint}},
        {{"notes.txt"}, 2, {}, {"Unexpected argument: notes.txt\n", hint}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::StringArray(
                         [&]
                         {
                             juce::StringArray a;
                             for (const auto& s : c.arguments)
                                 a.add(s);
                             return a;
                         }())
                         .joinIntoString(" "));
        const auto result = runApp(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        for (const auto& text : c.outHas)
            EXPECT_NE(result.out.find(text), std::string::npos) << result.out;
        for (const auto& text : c.errHas)
            EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        if (c.status == 0)
            EXPECT_EQ(result.err, "");
        else
        {
            EXPECT_EQ(result.out, "");
            // The reason first; an unknown option or argument adds the hint as a second line.
            EXPECT_EQ(result.err.rfind(c.errHas.front(), 0), 0u) << result.err;
            // "--frobnicate" ends its list with the hint and needs two lines; the unknown model
            // row ends with "SD-Fuzz", so its reason and the known models must share one line.
            EXPECT_EQ(lineCount(result.err), c.errHas.back() == hint ? 2 : 1) << result.err;
        }
    }
    // The loop only searches for the version text; this compares the whole output, so nothing may
    // be printed around it.
    EXPECT_EQ(runApp({"--version"}).out, "Stompdeck 1.0.4\n");
}

// Without a display the application says so in one line and ends with status 1, instead of the
// crash it had; a valid command line, demo included, gets that far.
TEST(CommandLine, WithoutDisplayOneLineAndStatusOne)
{
    // A display number that nothing serves.
    int number = 3000 + ::getpid() % 20000;
    // The process id spreads test processes that run at once over 3000 to 22999, so 45678 starts
    // at 8678. A number whose socket exists is passed over.
    while (juce::File("/tmp/.X11-unix/X" + juce::String(number)).exists())
        ++number;
    const std::string nobody = ":" + std::to_string(number);
    struct Case
    {
        std::vector<std::string> arguments;
        std::optional<std::string> display;
        std::string says;
    };
    // Unset and empty must read the same, while a display that is set but unreachable is quoted
    // back. The rows with a .syx name create no such file: the missing display is what gets
    // reported.
    const Case cases[] = {
        {{}, std::nullopt, "is not set"},
        {{}, std::string(), "is not set"},
        {{}, nobody, "is \"" + nobody + "\" and no X server there accepts the connection."},
        {{"--demo", "SD-Fuzz"}, std::nullopt, "is not set"},
        {{"KV-20-1.0.5.syx"}, std::nullopt, "is not set"},
        {{"--demo", "KV-20", "x.SYX"}, std::nullopt, "is not set"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.display.value_or("unset"));
        const auto result = runApp(c.arguments, c.display);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix; the row's own text then completes the sentence.
        EXPECT_EQ(result.err.rfind(
                      "Stompdeck needs a graphical display: DISPLAY, the X display its window opens on, ", 0),
                  0u)
            << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// "stompdeck FILE.syx", as the file manager starts it: the file, wherever it stands among the
// arguments, is never a model, and is found from the working folder.
TEST(CommandLine, AFirmwareFileIsTakenFromTheWorkingFolderAndIsNeverAModel)
{
    const auto known = [] { return juce::StringArray{"KV-20", "SD-Fuzz"}; };
    const auto here = juce::File::getCurrentWorkingDirectory();
    struct Case
    {
        juce::StringArray arguments;
        juce::StringArray models;
        juce::File file;
    };
    // The file may stand before --demo or after the model names, and must not show up among the
    // models. A relative path is resolved against the working folder, an absolute one is kept, and
    // --demo alone leaves both results empty.
    const Case cases[] = {
        {{"fw/KV-20-1.0.5.syx"}, {}, here.getChildFile("fw/KV-20-1.0.5.syx")},
        {{"/tmp/x.SYX", "--demo", "KV-20"}, {"KV-20"}, juce::File("/tmp/x.SYX")},
        {{"--demo", "SD-Fuzz", "x.syx"}, {"SD-Fuzz"}, here.getChildFile("x.syx")},
        {{"--demo"}, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        // A new request for every row, so that a file or model from the row before cannot pass for
        // this one's result.
        Stompdeck::CommandLine::Request request;
        // These command lines are accepted rather than answered: the result is -1, which no
        // process can exit with, and the outcome is in request.
        EXPECT_EQ(
            Stompdeck::CommandLine::handle(juce::ArgumentList("stompdeck", c.arguments), known, request), -1);
        EXPECT_EQ(request.demoModels, c.models);
        EXPECT_EQ(request.firmwareFile, c.file);
    }
}
