// Pattern records through their 7-bit form, and .syx splitting, each next to a memcpy of the same
// bytes as the floor.
#include <benchmark/benchmark.h>

#include "Protocol/MidiMessageBuild.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr size_t syxSize = 4 * 1024 * 1024;
constexpr size_t syxMessages = 16000;

// The fixed seed gives the same record in every run and to both pattern benchmarks, so their
// results can be compared.
Stompdeck::PatterAnimationData sampleRecord()
{
    std::mt19937_64 random(42);
    Stompdeck::PatterAnimationData record;
    record.number = 17;
    for (auto& mask : record.patterns)
        mask = random();
    // The remainder is 0 to 63, so a row has 1 to 64 steps and never none.
    for (auto& steps : record.steps)
        steps = static_cast<std::uint8_t>(1 + random() % 64);
    return record;
}

// 16 000 firmware-like packets, 4 MiB in all.
std::vector<std::uint8_t> sampleSyx()
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(syxSize);
    // 4194304 / 16000 is 262 with 2304 left over: the first 2304 messages are 263 bytes long and
    // the other 13696 are 262, which adds up to exactly syxSize.
    const size_t base = syxSize / syxMessages;
    const size_t longer = syxSize % syxMessages; // this many messages are one byte longer
    std::mt19937 random(7);
    for (size_t i = 0; i < syxMessages; ++i)
    {
        const size_t length = base + (i < longer ? 1 : 0);
        const std::uint8_t header[] = {0xF0, 0x00, 0x66,
                                       0x0D, 0x00, 0x01,
                                       0x57, 0x00, Stompdeck::byteOf(Stompdeck::PacketType::applicationEnd)};
        bytes.insert(bytes.end(), std::begin(header), std::end(header));
        // Leaves room for the closing 0xF7: a message of 262 bytes is 9 of header, 252 of filler
        // and 1 of end. The mask keeps the filler below 0x80, so no 0xF0 or 0xF7 turns up inside a
        // message and upsets the count of messages.
        for (size_t k = sizeof(header); k + 1 < length; ++k)
            bytes.push_back(static_cast<std::uint8_t>(random() & 0x7F));
        bytes.push_back(0xF7);
    }
    return bytes;
}
} // namespace

// Packs a record into its SysEx form and unpacks it again, both within the timed loop.
static void BM_PatternRecordRoundTrip(benchmark::State& state)
{
    const auto& build = *MidiMessageBuild::getInstance();
    auto record = sampleRecord();
    for (auto _ : state)
    {
        const auto packed = build.transformFilterAnimationDataToSysExFormat(record);
        // The unpacked record is the next iteration's input, so each pass depends on the one
        // before and the compiler cannot do the work just once.
        record = build.transformSysExFormatToFilterAnimationData(packed);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
    // Both forms count: 80 flat and 92 packed bytes make 172 per round trip. The memcpy baseline
    // reports the same total, so the two byte rates can be set side by side.
    state.SetBytesProcessed(
        state.iterations() *
        static_cast<std::int64_t>(MidiMessageBuild::patternFlatSize + MidiMessageBuild::patternPackedSize));
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PatternRecordRoundTrip);

// The floor: copying the 80 flat and the 92 packed bytes once each.
static void BM_PatternRecordMemcpyBaseline(benchmark::State& state)
{
    const auto& build = *MidiMessageBuild::getInstance();
    const auto record = sampleRecord();
    const auto packed = build.transformFilterAnimationDataToSysExFormat(record);
    std::uint8_t flat[MidiMessageBuild::patternFlatSize];
    // Lays the record out flat without gaps: the number at 0, the eight masks at 8, and the eight
    // step counts at 8 + 64 = 72, ending at 80.
    std::memcpy(flat, &record.number, 8);
    std::memcpy(flat + 8, record.patterns.data(), 64);
    std::memcpy(flat + 72, record.steps.data(), 8);
    std::uint8_t flatCopy[sizeof(flat)];
    std::uint8_t packedCopy[MidiMessageBuild::patternPackedSize];
    for (auto _ : state)
    {
        std::memcpy(flatCopy, flat, sizeof(flat));
        std::memcpy(packedCopy, packed.data(), sizeof(packedCopy));
        benchmark::DoNotOptimize(flatCopy);
        benchmark::DoNotOptimize(packedCopy);
        // Makes the compiler treat the copied bytes as read by someone; otherwise it could drop
        // copies whose results nobody uses.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(sizeof(flat) + sizeof(packedCopy)));
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PatternRecordMemcpyBaseline);

// Splits the whole buffer in each iteration. The list is built and destroyed inside the loop, so
// its allocations are part of the time.
static void BM_SplitSyxInMemory(benchmark::State& state)
{
    const auto& build = *MidiMessageBuild::getInstance();
    const auto bytes = sampleSyx();
    size_t messages = 0;
    for (auto _ : state)
    {
        const auto list = build.parseSysExMessages(bytes.data(), bytes.size());
        messages = list.size();
        benchmark::DoNotOptimize(messages);
    }
    // Looks at the count from the last iteration, so a split that loses or invents messages is
    // reported as an error and not as a fast result.
    if (messages != syxMessages)
        state.SkipWithError("wrong number of messages");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_SplitSyxInMemory)->Unit(benchmark::kMillisecond);

// The same split as BM_SplitSyxInMemory, but through the overload that takes a file, so the
// difference between the two is the cost of reading it. The file is written once, before the
// timing starts.
static void BM_SplitSyxFromFile(benchmark::State& state)
{
    const auto& build = *MidiMessageBuild::getInstance();
    const auto bytes = sampleSyx();
    // Deletes its file when it goes out of scope, which covers the early return below too.
    juce::TemporaryFile temporary(".syx");
    if (!temporary.getFile().replaceWithData(bytes.data(), bytes.size()))
    {
        state.SkipWithError("cannot write the .syx file");
        return;
    }
    size_t messages = 0;
    for (auto _ : state)
    {
        const auto list = build.parseSysExMessages(temporary.getFile());
        messages = list.size();
        benchmark::DoNotOptimize(messages);
    }
    if (messages != syxMessages)
        state.SkipWithError("wrong number of messages");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_SplitSyxFromFile)->Unit(benchmark::kMillisecond);

// The floor: one copy of the same 4 MiB.
static void BM_SplitSyxMemcpyBaseline(benchmark::State& state)
{
    const auto bytes = sampleSyx();
    // Allocated before the loop, so that only the copy is timed.
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_SplitSyxMemcpyBaseline)->Unit(benchmark::kMillisecond);
