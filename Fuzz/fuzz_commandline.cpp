// Both command lines from arbitrary arguments (the input's lines): the application's options and
// "--demo" models, the command line tool's shared options, and control values as "set NAME VALUE"
// reads them for a slider, a switch and a list. A refusal is a usage error, never a crash; what
// is accepted holds only what was given, and a value accepted is in its control's range.
#include "Catalogue/OptionValue.h"
#include "Cli/CliContext.h"
#include "FuzzCheck.h"
#include "Shell/CommandLine.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

namespace
{
std::vector<std::unique_ptr<Device::Option>> makeOptions()
{
    std::vector<std::unique_ptr<Device::Option>> options;
    auto slider = std::make_unique<Device::Option>();
    slider->type = "RotarySlider";
    slider->name = "Gain";
    slider->min = -12.0;
    slider->max = 12.0;
    slider->step = 0.5;
    slider->valueratio = 2.0;
    slider->valueconstant = 24.0;
    slider->controlvalue.add(7);
    options.push_back(std::move(slider));
    auto toggle = std::make_unique<Device::Option>();
    toggle->type = "Switch";
    toggle->name = "Boost";
    toggle->controlvalue.add(8);
    options.push_back(std::move(toggle));
    auto list = std::make_unique<Device::Option>();
    list->type = "ComboBox";
    list->name = "Voice";
    list->keyarray = {"Warm", "Bright", "1e3"};
    list->valuearray.addArray({10, 20, 30});
    list->controlvalue.add(9);
    options.push_back(std::move(list));
    return options;
}

// The consoles' output is of no interest here, and would slow every run.
struct Quiet
{
    std::ostringstream sink;
    Quiet()
    {
        std::cout.rdbuf(sink.rdbuf());
        std::cerr.rdbuf(sink.rdbuf());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static Quiet quiet;
    static const auto options = makeOptions();
    quiet.sink.str({});

    juce::StringArray words;
    size_t at = 0;
    while (at <= size && words.size() < 16)
    {
        size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        words.add(fuzzText(data + at, end - at));
        at = end + 1;
    }
    const juce::ArgumentList arguments("stompdeck", words);
    // The words as the framework keeps them: trimmed, unquoted, empty ones gone.
    juce::StringArray given;
    for (const auto& argument : arguments.arguments)
        given.add(argument.text);

    const juce::StringArray known{"KV-20", "SD-Fuzz"};
    Stompdeck::CommandLine::Request request;
    const int status = Stompdeck::CommandLine::handle(
        arguments, [&] { return known; }, request);
    FUZZ_CHECK(status == -1 || status == 0 || status == Stompdeck::CommandLine::usageError);
    if (status == -1)
    {
        for (const auto& model : request.demoModels)
            FUZZ_CHECK(known.contains(model, true) && given.contains(model));
        FUZZ_CHECK(request.firmwareFile == juce::File() ||
                   request.firmwareFile.getFileName().endsWithIgnoreCase(".syx"));
    }

    Stompdeck::Cli::Options parsed;
    const int cliStatus = juce::ConsoleApplication::invokeCatchingFailures(
        [&]
        {
            parsed = Stompdeck::Cli::parseOptions(arguments);
            return 0;
        });
    FUZZ_CHECK(cliStatus == 0 || cliStatus == Stompdeck::Cli::Exit::usage);
    if (cliStatus == 0)
    {
        // The framework takes "--json=..." for "--json".
        FUZZ_CHECK(!parsed.json || given.joinIntoString("\n").contains("--json"));
        FUZZ_CHECK(!parsed.all || given.joinIntoString("\n").contains("--all"));
        for (const auto& word : parsed.words)
            FUZZ_CHECK(given.contains(word));
        FUZZ_CHECK(parsed.words.size() <= given.size());
    }

    for (const auto& word : words)
        for (const auto& option : options)
        {
            juce::String problem;
            const auto position = Stompdeck::OptionValue::parsePosition(*option, word, problem);
            if (problem.isNotEmpty())
                continue;
            FUZZ_CHECK(std::isfinite(position));
            const auto low = option->type == "RotarySlider" ? option->min : 0.0;
            const auto high = option->type == "RotarySlider" ? option->max
                              : option->type == "Switch"     ? 1.0
                                                             : option->keyarray.size() - 1.0;
            FUZZ_CHECK(position >= low && position <= high);
            FUZZ_CHECK(std::isfinite(Stompdeck::OptionValue::sentValue(*option, position)));
        }
    return 0;
}
