#pragma once

#include <gtest/gtest.h>

#include "Catalogue/Device.h"
#include "Support/FirmwareImage.h"
#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

// stompdeck-cli run as a real process: the test build's, with the simulated pedals named in
// "MODEL[:option...],..." on its virtual MIDI system, and what each pedal was sent.
struct CliResult
{
    ProcessResult process;
    juce::var json;   // standard output read as JSON (void when it is not)
    juce::var pedals; // per pedal: model, mode, version, received, firmwarePackets

    int status() const { return process.status; }
    juce::String out() const { return process.out; }
    juce::String err() const { return process.err; }
    juce::var pedal(int index) const { return pedals[index]; }
    int received(int index) const { return pedal(index)["received"]; }
};

inline CliResult runCli(const std::vector<std::string>& arguments, const std::string& pedals = {},
                        std::map<std::string, std::optional<std::string>> environment = {},
                        int timeoutMs = 60000)
{
    const auto folder = uniqueTempFolder("cli");
    const auto report = folder.getChildFile("pedals.json");
    ProcessRun run;
    run.argv = {STOMPDECK_CLI_SIM_BINARY};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.environment = {{"STOMPDECK_CLI_SIMULATE", pedals},
                       {"STOMPDECK_CLI_SIMULATE_REPORT", report.getFullPathName().toStdString()},
                       {"XDG_DATA_HOME", std::nullopt},
                       {"STOMPDECK_CLOUD_BASE_URL", std::nullopt},
                       {"STOMPDECK_CLOUD_CLIENT_SECRET", std::nullopt},
                       {"HOME", folder.getChildFile("home").getFullPathName().toStdString()}};
    for (auto& [name, value] : environment)
        run.environment[name] = value;
    run.workingFolder = folder.getFullPathName().toStdString();
    run.timeoutMs = timeoutMs;
    CliResult result;
    result.process = runProcess(run);
    result.json = juce::JSON::parse(juce::String(result.process.out));
    result.pedals = juce::JSON::parse(report);
    return result;
}

// A shipped model's description.
inline std::unique_ptr<Device> shippedModel(const juce::String& name)
{
    auto folder = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices").getChildFile(name);
    auto json = Device::parseJsonFile(folder.getChildFile("config.json"));
    return std::unique_ptr<Device>(Device::parse(json, folder));
}

// A reply-mode firmware image for the model, in a file of its own.
inline juce::File firmwareFor(const juce::String& model,
                              const FirmwareImage::Packets& packets = FirmwareImage::replyMode)
{
    const auto file = uniqueTempFolder("syx").getChildFile(model + ".syx");
    const auto bytes = FirmwareImage::build(*shippedModel(model), packets);
    file.replaceWithData(bytes.getData(), bytes.getSize());
    return file;
}

inline std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}
