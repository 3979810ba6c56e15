#include <benchmark/benchmark.h>

#include "Catalogue/JsonReader.h"

#include <string>

namespace
{
// One object of about `bytes` bytes: {"key0":0,"key1":1,...}.
std::string objectOfManyKeys(size_t bytes)
{
    std::string text = "{";
    for (int i = 0; text.size() < bytes; ++i)
        text += (i > 0 ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

// About `bytes` bytes of objects that each have as many keys as a reader takes.
std::string objectsAtTheKeyLimit(size_t bytes)
{
    std::string text = "[";
    while (text.size() < bytes)
    {
        text += text.size() > 1 ? ",{" : "{";
        for (int i = 0; i < Stompdeck::Json::maxObjectKeys; ++i)
            text += (i > 0 ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
        text += "}";
    }
    return text + "]";
}

// A preset of 1 MB, a cloud answer of 4 MB: one object with as many keys as fit.
void BM_JsonObjectOfManyKeys(benchmark::State& state)
{
    const auto text = objectOfManyKeys(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Stompdeck::Json::read(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonObjectOfManyKeys)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The most work a text of that size can ask for: every object at the key limit.
void BM_JsonObjectsAtTheKeyLimit(benchmark::State& state)
{
    const auto text = objectsAtTheKeyLimit(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Stompdeck::Json::read(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonObjectsAtTheKeyLimit)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
} // namespace
