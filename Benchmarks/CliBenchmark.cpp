// stompdeck-cli as a process, against its test build's simulated pedals.
#ifdef STOMPDECK_CLI_SIM_BINARY
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <chrono>

namespace
{
double wallClockMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ProcessResult runCli(std::vector<std::string> arguments, const juce::File& report)
{
    ProcessRun run;
    run.argv = {STOMPDECK_CLI_SIM_BINARY};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.environment = {{"STOMPDECK_CLI_SIMULATE", "KV-20"},
                       {"STOMPDECK_CLI_SIMULATE_REPORT", report.getFullPathName().toStdString()}};
    run.timeoutMs = 300000;
    return runProcess(run);
}
} // namespace

// From before the process is started to the first byte the pedal receives (the version query).
static void BM_CliVersionStartToFirstByte(benchmark::State& state)
{
    const auto report = uniqueTempFolder("cli-bench").getChildFile("pedals.json");
    for (auto _ : state)
    {
        const auto started = wallClockMs();
        const auto result = runCli({"version"}, report);
        const double first = juce::JSON::parse(report)[0]["firstReceivedMs"];
        if (result.status != 0 || first <= 0)
        {
            state.SkipWithError("version failed");
            break;
        }
        state.SetIterationTime((first - started) / 1000.0);
    }
}
BENCHMARK(BM_CliVersionStartToFirstByte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same reply-mode update as BM_ReplyModeUpdate, by `stompdeck-cli update`: the time is the
// update's own, from its start to the pedal's last reply, as the program reports it.
static void BM_CliReplyModeUpdate(benchmark::State& state)
{
    const int packets = static_cast<int>(state.range(0));
    const auto image = writeBootingImage(packets, 256);
    const auto report = uniqueTempFolder("cli-bench").getChildFile("pedals.json");
    for (auto _ : state)
    {
        const auto result = runCli({"update", "--json", image.getFullPathName().toStdString()}, report);
        const auto outcome = juce::JSON::parse(juce::String(result.out))["results"][0];
        if (result.status != 0 || static_cast<int>(outcome["packets"]) != packets)
        {
            state.SkipWithError(("the update failed: " + result.err).c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(outcome["seconds"]));
    }
    state.counters["us_per_packet"] =
        benchmark::Counter(static_cast<double>(state.iterations() * packets),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    image.deleteFile();
}
BENCHMARK(BM_CliReplyModeUpdate)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
