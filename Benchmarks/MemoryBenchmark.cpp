#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Memory/ControlMemory.h"

// What one step of a knob's drag costs the message thread for the memory: the new text handed to
// the writer, never the disk (the writer gathers it, so its thread writes at most twice a second).
void BM_MemoryDragStep(benchmark::State& state)
{
    const Device* model = nullptr;
    for (auto* device : shippedModels())
        if (device->devicename == "KV-20")
            model = device;
    if (model == nullptr)
    {
        state.SkipWithError("no KV-20 description");
        return;
    }
    const auto folder = juce::File::createTempFile("memory-benchmark");
    auto writer = std::make_shared<MemoryWriter>(folder, nullptr, 500);
    ControlMemory memory(writer, {});
    memory.open(*model, "usb-9-1");
    for (const char* name : {"depth", "resonance", "tempo", "division", "smooth", "swing", "sync", "shape"})
        memory.remember(name, 1);
    int step = 0;
    for (auto _ : state)
        memory.remember("level", ++step % 128);
    memory.close();
    writer.reset();
    folder.deleteRecursively();
}
BENCHMARK(BM_MemoryDragStep)->Unit(benchmark::kMicrosecond);
